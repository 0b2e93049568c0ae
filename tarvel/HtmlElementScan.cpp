// Finds the element ids and check boxes in a piece of HTML.
#include "HtmlElementScan.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace tarvel {
namespace {

// Lowercases byte by byte; the unsigned char cast keeps bytes above 0x7F from reaching tolower as
// negative values.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Reads the attributes of the start tag whose name ends at pos; leaves pos after '>'.
std::map<std::string, std::string> readAttributes(const std::string& html, std::size_t& pos) {
  std::map<std::string, std::string> attributes;
  while (pos < html.size()) {
    while (pos < html.size() && (isSpace(html[pos]) || html[pos] == '/')) ++pos;
    if (pos >= html.size()) break;
    if (html[pos] == '>') {
      ++pos;
      break;
    }
    std::size_t nameStart = pos;
    while (pos < html.size() && !isSpace(html[pos]) && html[pos] != '=' && html[pos] != '>' &&
           html[pos] != '/')
      ++pos;
    // Attribute names are compared in lower case, while values keep the case they were written in.
    std::string name = lowered(html.substr(nameStart, pos - nameStart));
    while (pos < html.size() && isSpace(html[pos])) ++pos;
    std::string value;
    if (pos < html.size() && html[pos] == '=') {
      ++pos;
      while (pos < html.size() && isSpace(html[pos])) ++pos;
      // A quoted value runs to the matching quote and may hold spaces and '>'; an unclosed quote
      // takes the rest of the text.
      if (pos < html.size() && (html[pos] == '"' || html[pos] == '\'')) {
        char quote = html[pos++];
        std::size_t end = html.find(quote, pos);
        if (end == std::string::npos) end = html.size();
        value = html.substr(pos, end - pos);
        // The min keeps pos at the end when no closing quote was found.
        pos = std::min(end + 1, html.size());
      } else {
        // An unquoted value ends at whitespace or '>'.
        std::size_t valueStart = pos;
        while (pos < html.size() && !isSpace(html[pos]) && html[pos] != '>') ++pos;
        value = html.substr(valueStart, pos - valueStart);
      }
    }
    // emplace keeps the first of repeated attributes; a bare "checked" is stored with an empty
    // value, which still counts as present.
    if (!name.empty()) attributes.emplace(name, value);
  }
  return attributes;
}

}  // namespace

HtmlElements scanHtmlElements(const std::string& html) {
  HtmlElements found;
  std::size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string::npos) {
    // A comment is skipped whole, and an unclosed one runs to the end of the text.
    if (html.compare(pos, 4, "<!--") == 0) {
      std::size_t end = html.find("-->", pos + 4);
      pos = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    // For example, "</div>", "<!DOCTYPE html>" and the '<' in "a < b" are all passed over by one
    // character.
    if (pos + 1 >= html.size() || !std::isalpha(static_cast<unsigned char>(html[pos + 1]))) {
      ++pos;  // end tags, declarations, a lone '<'
      continue;
    }
    std::size_t nameStart = ++pos;
    while (pos < html.size() && !isSpace(html[pos]) && html[pos] != '>' && html[pos] != '/') ++pos;
    std::string tag = lowered(html.substr(nameStart, pos - nameStart));
    auto attributes = readAttributes(html, pos);
    auto id = attributes.find("id");
    // Elements without an id, or with an empty one, are not recorded.
    if (id != attributes.end() && !id->second.empty()) {
      found.ids.insert(id->second);
      auto type = attributes.find("type");
      // For example, '<INPUT type=CheckBox id=a checked>' records checkboxes["a"] as true.
      if (tag == "input" && type != attributes.end() && lowered(type->second) == "checkbox")
        found.checkboxes[id->second] = attributes.count("checked") != 0;
      if (tag == "style") found.styleIds.insert(id->second);
    }
    // Script and style contents are skipped up to their closing tag, matched without regard to
    // case, so a '<' inside them is never read as a tag; pos lands on the "</" that the next pass
    // steps over.
    if (tag == "script" || tag == "style") {
      std::size_t end = lowered(html.substr(pos)).find("</" + tag);
      pos = end == std::string::npos ? html.size() : pos + end;
    }
  }
  return found;
}

}  // namespace tarvel
