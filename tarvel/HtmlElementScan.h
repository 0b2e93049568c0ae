// Finds the element ids and check boxes in a piece of HTML, so the host knows what a page
// holds without asking the page.
#pragma once

#include <map>
#include <set>
#include <string>

namespace tarvel {

struct HtmlElements {
  std::set<std::string> ids;
  // Check boxes (input elements of type checkbox) with an id, and their checked attribute.
  std::map<std::string, bool> checkboxes;
  // Ids of style elements.
  std::set<std::string> styleIds;
};

// Reads start tags only; comments, declarations and script contents are skipped.
HtmlElements scanHtmlElements(const std::string& html);

}  // namespace tarvel
