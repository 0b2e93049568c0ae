// Loading the definitions: product information, merge and override rules, entry
// attributes, failures, normal mode, and the project's own definitions files.
#include <gtest/gtest.h>

#include <tuple>

#include "compression/CompressionException.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngineExceptions.h"
#include "EngineTestSupport.h"
#include "io/file/IFStreamImpl.h"
#include "windows/com/xml/XMLException.h"

namespace engine_test {
namespace {

using Entry = std::tuple<std::string, bool, std::string, bool>;  // name, flag, description, recommend

// Flattens one of the model's entry maps into tuples in the map's own iteration order, and checks
// that each key equals its entry's name. Host entries carry `block` where domain and range entries
// carry `add`, so the `if constexpr` picks the flag at compile time and one helper serves all
// three maps.
template <typename Map>
std::vector<Entry> entries(const Map& map) {
  std::vector<Entry> result;
  for (const auto& item : map) {
    const auto& value = item.second;
    EXPECT_EQ(item.first, value.name);
    // The requires-expression is checked once per instantiation: a value type with no `block`
    // member compiles only the `add` branch below, so neither branch has to exist for every type.
    if constexpr (requires { value.block; }) {
      result.emplace_back(value.name, value.block, value.description, value.recommend);
    } else {
      result.emplace_back(value.name, value.add, value.description, value.recommend);
    }
  }
  return result;
}

// Removes only the first occurrence of part, e.g. removing "<a/>" from "<a/><a/>" leaves "<a/>". A
// missing part is reported as a test failure naming it, so a changed productInfo layout shows up
// here and not as a confusing later mismatch.
std::string without(std::string text, const std::string& part) {
  const std::size_t at = text.find(part);
  EXPECT_NE(std::string::npos, at) << part;
  return text.erase(at, part.size());
}

// The message of the exception of type E that action throws.
template <typename E, typename Action>
std::string failure(Action action) {
  // E is caught before the general base so that an E that itself derives from
  // exceptions::Exception returns its message. Any other library exception, or no exception,
  // records a failure and yields "", which no expected message equals. Exceptions outside that
  // hierarchy propagate to the test.
  try {
    action();
  } catch (const E& e) {
    return e.getMessage();
  } catch (const exceptions::Exception& e) {
    ADD_FAILURE() << "another exception: " << e.getMessage();
    return "";
  }
  ADD_FAILURE() << "no exception";
  return "";
}

// The fixed start of the message for a product-information value that cannot be settled. Tests
// append the element path below derivate-product-info, e.g. PATH + "messages/introduction".
const std::string PATH = "Could not get the value in the xml file(s) for the following path: "
                         "//vestrel-definition/derivate-product-info/";

class DefinitionsTest : public EngineFixture {};

// Before any load the getters give empty text, a zero counter and no domain entries.
TEST_F(DefinitionsTest, TheModelIsEmptyUntilLoaded) {
  EXPECT_EQ("", engine->getProductName());
  EXPECT_EQ(0, engine->getDefinitionVersion());
  EXPECT_TRUE(engine->getDefinitions()->domainDefinitions.empty());
}

// Name and introduction are removed from the definitions, so they come from the permanent document
// ("Name P", "Introduction P"). Version is added a second time, so it occurs twice there and also
// falls back to "Version P". Every other value, including counter 12 rather than 3, comes from the
// definitions.
TEST_F(DefinitionsTest, ProductInformationPrefersTheDefinitionsAndFallsBackOnThePermanentOnes) {
  std::string definitions = without(productInfo("D", 12), "<name>Name D</name>");
  definitions = without(definitions, "<introduction>Introduction D</introduction>");
  definitions += "<version>Second version D</version>";  // twice: not taken from here
  loadPlain(definitionsXml(definitions), definitionsXml(productInfo("P", 3)));
  EXPECT_EQ("Name P", engine->getProductName());
  EXPECT_EQ("Version P", engine->getProductVersion());
  EXPECT_EQ("Author D", engine->getAuthor());
  EXPECT_EQ("Publisher D", engine->getPublisher());
  EXPECT_EQ("http://D.example/", engine->getProductUrl());
  EXPECT_EQ("http://D.example/help", engine->getTroubleshootUrl());
  EXPECT_EQ("http://D.example/manual", engine->getManualUpdateUrl());
  EXPECT_EQ(12, engine->getDefinitionVersion());
  EXPECT_EQ("Introduction P", engine->getIntroduction());
  EXPECT_EQ("Finished D", engine->getScanFinishedMessage());
  const ProductInformation& info = engine->getDefinitions()->productInformation;
  EXPECT_EQ("http://D.example/contact", info.contactUrl);
  EXPECT_EQ("http://D.example/update.xml", info.updateUrl);
}

// The expected values follow atoi: leading digits until the first non-digit ("12abc" gives 12), an
// optional sign, leading whitespace skipped, and 0 when no digits start the text. For
// "99999999999", which is too large for an int, the test expects 2147483647.
TEST_F(DefinitionsTest, TheUpdateCounterIsReadAsAtoiReadsIt) {
  const std::pair<const char*, int> counters[] = {
      {"12abc", 12}, {"abc", 0}, {"", 0}, {"-7", -7}, {"+5", 5}, {"\n    15\n  ", 15},
      {"99999999999", 2147483647},
  };
  for (const auto& [text, value] : counters) {
    SCOPED_TRACE(text);
    // The productInfo counter element is taken out first, so the document holds exactly one
    // update-counter, whose text is the one under test.
    std::string info = without(productInfo("D", 0), "<update-counter>0</update-counter>");
    loadPlain(definitionsXml(info + "<update-counter>" + text + "</update-counter>"), definitionsXml(""));
    EXPECT_EQ(value, engine->getDefinitionVersion());
  }
}

// When a value is missing from both documents, or repeated in both, loading fails with the full
// path. Each case is checked against a model loaded beforehand, and that model must stay in place.
TEST_F(DefinitionsTest, MissingOrRepeatedValuesInBothDocumentsNameTheFullPath) {
  loadPlain(definitionsXml(productInfo("Old", 1)), definitionsXml(""));
  // Snapshot of the loaded model. Every failing load in the loop is compared with it, so a failed
  // load that partly replaced the definitions would show here.
  const auto before = engine->getDefinitions();
  const std::string intro = "<introduction>Introduction D</introduction>";
  const std::string name = "<name>Name D</name>";
  const std::string full = productInfo("D", 1);
  struct Case {
    const char* label;
    std::string definitions;
    std::string permanent;
    std::string message;
  };
  // In "name twice in both", full already holds one name and a second is appended, so the
  // definitions have it twice. The permanent document also has two, so neither source has exactly
  // one.
  const Case cases[] = {
      {"name in neither", without(full, name), "", PATH + "name"},
      {"name twice in both", full + name, name + name, PATH + "name"},
      {"introduction in neither", without(full, intro), "", PATH + "messages/introduction"},
      {"introduction twice in both", without(full, intro) + "<messages>" + intro + intro + "</messages>",
       "<messages>" + intro + "</messages><messages>" + intro + "</messages>", PATH + "messages/introduction"},
  };
  // Each row is loaded on top of the model from the first load. The error message and the
  // unchanged model are both checked per row.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(row.message, failure<VestrelEngineException>([&] {
                loadPlain(definitionsXml(row.definitions), definitionsXml(row.permanent));
              }));
    EXPECT_EQ(before, engine->getDefinitions()) << "a failed load changes nothing";
  }
}

// "Exactly once" counts every element the path selects, wherever "//" finds it: a second
// vestrel-definition deeper down counts as much as the root.
TEST_F(DefinitionsTest, AProductInformationValueCountsOnlyWhenItOccursExactlyOnceWhereverItStands) {
  // A complete second vestrel-definition fragment, including its own product info, is used below
  // only as nested content. The path's "//" still selects its name and introduction.
  const std::string nested = "<vestrel-definition><derivate-product-info><name>Nested</name>"
                             "<messages><introduction>Nested intro</introduction></messages>"
                             "</derivate-product-info></vestrel-definition>";
  // withoutName drops both the top-level name and the introduction, so the nested fragment can be
  // the only source of each.
  const std::string full = productInfo("D", 1);
  std::string withoutName = without(full, "<name>Name D</name>");
  withoutName = without(withoutName, "<introduction>Introduction D</introduction>");
  // Once at the top and once deeper: twice, so the permanent value is taken.
  loadPlain(definitionsXml(full, "<deeper>" + nested + "</deeper>"), definitionsXml(productInfo("P", 1)));
  EXPECT_EQ("Name P", engine->getProductName());
  EXPECT_EQ("Introduction P", engine->getIntroduction());
  EXPECT_EQ("Author D", engine->getAuthor());
  // Only deeper: once, so taken from there.
  loadPlain(definitionsXml(withoutName, "<deeper>" + nested + "</deeper>"), definitionsXml(productInfo("P", 1)));
  EXPECT_EQ("Nested", engine->getProductName());
  EXPECT_EQ("Nested intro", engine->getIntroduction());
  // An element inside the value's own element counts too, and its text is part of the value.
  EXPECT_EQ(PATH + "name", failure<VestrelEngineException>([&] {
              loadPlain(definitionsXml(withoutName + "<name>Outer " + nested + "</name>"), definitionsXml(""));
            }));
  // Here the child is a plain <b>, not a name element, so only one match remains. Its text joins
  // the value, giving "Outer bold".
  loadPlain(definitionsXml(withoutName + "<name>Outer <b>bold</b></name><messages><introduction>I</introduction>"
                           "</messages>"),
            definitionsXml(""));
  EXPECT_EQ("Outer bold", engine->getProductName());
}

// Two faults at once: the one reported is the one that reading the documents in turn (the
// definitions' text, the permanent text, the product information, the entries of the
// permanent definitions, those of the definitions) meets first.
TEST_F(DefinitionsTest, OfSeveralFaultsTheFirstInReadingOrderIsReported) {
  // Each fault below is placed so that the rows reveal the reading order. Only the start of each
  // message is compared, because the parser's details follow it.
  const std::string info = productInfo("D", 1);
  // A domain entry without its add attribute, which is a fault only when the domain entries are
  // read.
  const std::string badDomain = "<restricted-domains-plugin><domain>d</domain></restricted-domains-plugin>";
  // A host entry whose block attribute is not a boolean.
  const std::string badHost = "<hosts-block-plugin><host block='maybe'>h</host></hosts-block-plugin>";
  // An unclosed root, which makes the text itself unparsable.
  const std::string broken = "<vestrel-definition>";
  struct Case {
    const char* label;
    std::string definitions;
    std::string permanent;
    std::string expected;  // the start of the message
  };
  // In "bad entries in both", the permanent document's host fault is reported before the
  // definitions' domain fault. In "bad entries in two plugins", the host plugin comes first in the
  // text, yet the domain's missing add is reported, so plugins are read in a fixed order, not in
  // document order.
  const Case cases[] = {
      {"both texts broken", broken, "<a>\n<b>", "Error when loading the XML document from the memory.\n\nError Code: "},
      {"permanent text broken, bad entry", definitionsXml(info, badDomain), "<a>\n<b>",
       "Error when loading the XML document from the memory.\n\nError Code: "},
      {"value missing, bad entry", definitionsXml(without(info, "<name>Name D</name>"), badDomain),
       definitionsXml(""), PATH + "name"},
      {"bad entries in both", definitionsXml(info, badDomain), definitionsXml("", badHost),
       "Error when getting the attribute. 'block' not a boolean. The attribute is set to: 'maybe'."},
      {"bad entries in two plugins", definitionsXml(info, badHost + badDomain), definitionsXml(""),
       "Error when getting the attribute 'add' from an element."},
  };
  // Any exceptions::Exception is accepted here, because the rows end in both engine and XML-layer
  // exceptions.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    std::string message;
    try {
      loadPlain(row.definitions, row.permanent);
      ADD_FAILURE() << "no exception";
    } catch (const exceptions::Exception& e) {
      message = e.getMessage();
    }
    // find returning 0 means the message begins with the expected text; the full message is
    // printed on a mismatch.
    EXPECT_EQ(0u, message.find(row.expected)) << message;
  }
  // The broken definitions are named by their line, not the permanent text's.
  std::string bothBroken;
  try {
    loadPlain("<a>\n\n\n<b>", "<a>\n<b>");
  } catch (const exceptions::Exception& e) {
    bothBroken = e.getMessage();
  }
  EXPECT_NE(std::string::npos, bothBroken.find("\nLine: 4\n")) << bothBroken;
}

// Permanent definitions edited and saved as Latin-1 still load.
TEST_F(DefinitionsTest, TextThatIsNotUtf8LoadsWithReplacementCharacters) {
  // The byte \xE9 on its own is not valid UTF-8. The test expects each such byte to become U+FFFD,
  // encoded as EF BF BD, in both the element text and the info attribute.
  const std::string latin1 = "<restricted-domains-plugin><domain add='1' info='Caf\xE9'>caf\xE9.example</domain>"
                             "</restricted-domains-plugin>";
  // The permanent document's name also carries the byte, and it must not stop the load either.
  loadPlain(definitionsXml(productInfo("D", 1)), definitionsXml("<name>P\xE9</name>", latin1));
  const auto model = engine->getDefinitions();
  ASSERT_EQ(1u, model->domainDefinitions.size());
  // begin() is the single entry, because the size was asserted to be 1 just above.
  EXPECT_EQ("caf\xEF\xBF\xBD.example", model->domainDefinitions.begin()->first);
  EXPECT_EQ("Caf\xEF\xBF\xBD", model->domainDefinitions.begin()->second.description);
}

// Nested internal entities once turned 160 KB of (unsigned) permanent definitions into
// gigabytes.
TEST_F(DefinitionsTest, DocumentTypeDeclarationsAreRefusedInBothDocuments) {
  // e0 is a single 'x' and each of e1 to e8 holds ten references to the level below, so e8 would
  // expand to 10^8 characters; the document is refused for its DOCTYPE.
  std::string entities = "<!DOCTYPE vestrel-definition [<!ENTITY e0 'x'>";
  for (int level = 1; level <= 8; ++level) {
    entities += "<!ENTITY e" + std::to_string(level) + " '";
    for (int i = 0; i < 10; ++i) entities += "&e" + std::to_string(level - 1) + ";";
    entities += "'>";
  }
  entities += "]>\n";
  const std::string plain = definitionsXml(productInfo("D", 1));
  const std::string bomb =
      entities + "<vestrel-definition><derivate-product-info><name>&e8;</name></derivate-product-info>"
                 "<modifications><hosts-block-plugin><host block='1' info='&e8;'>h</host></hosts-block-plugin>"
                 "</modifications></vestrel-definition>";
  // The same document is tried once as the definitions and once as the permanent document, so both
  // parse paths must refuse it. Refusal is recognised by the parser's description line in the
  // XMLException message.
  for (const auto& [definitions, permanent] : {std::pair{bomb, definitionsXml("")}, std::pair{plain, bomb}}) {
    const std::string message = failure<windows::com::xml::XMLException>([&] { loadPlain(definitions, permanent); });
    EXPECT_NE(std::string::npos, message.find("\nDescription: A document type declaration is not allowed.\n"))
        << message;
  }
}

// A definitions entry with the same name replaces the permanent entry whole. For both.example, the
// permanent info and recommend do not carry over, so it gets the default "Removes" description and
// recommend false. Of two entries with one name in the same document, the later one ("second")
// stays. The range appears only in the permanent document and is kept as it is.
TEST_F(DefinitionsTest, EntriesOfThePermanentDefinitionsAreOverriddenWholeByName) {
  const std::string permanent =
      "<restricted-domains-plugin>"
      "<domain add='true' info='Permanent' recommend='true'>both.example</domain>"
      "<domain add='false'>permanent.example</domain>"
      "</restricted-domains-plugin>"
      "<restricted-ranges-plugin><range add='1'>10.0.0.1</range></restricted-ranges-plugin>"
      "<hosts-block-plugin><host block='1' recommend='1'>h.example</host></hosts-block-plugin>";
  const std::string definitions =
      "<restricted-domains-plugin>"
      "<domain add='false'>both.example</domain>"
      "<domain add='1' info='first'>twice.example</domain>"
      "<domain add='0' info='second'>twice.example</domain>"
      "</restricted-domains-plugin>"
      "<hosts-block-plugin><host block='0'>h.example</host></hosts-block-plugin>";
  loadPlain(definitionsXml(productInfo("D", 1), definitions), definitionsXml("", permanent));
  const auto model = engine->getDefinitions();
  EXPECT_EQ((std::vector<Entry>{
                {"both.example", false, "Removes the both.example domain from the restricted zone", false},
                {"permanent.example", false, "Removes the permanent.example domain from the restricted zone", false},
                {"twice.example", false, "second", false},
            }),
            entries(model->domainDefinitions));
  EXPECT_EQ((std::vector<Entry>{{"10.0.0.1", true, "Adds the 10.0.0.1 range to the restricted zone", false}}),
            entries(model->rangeDefinitions));
  EXPECT_EQ((std::vector<Entry>{{"h.example", false, "Unblocks h.example", false}}),
            entries(model->hostDefinitions));
}

// One modifications fragment and the single entry it must produce, across all three maps.
struct EntryCase {
  const char* modifications;
  Entry expected;
};

TEST_F(DefinitionsTest, EntriesTakeTheirDescriptionAndRecommendationFromTheirAttributes) {
  // The rows show the attribute rules: 1/0, true/false and TRUE/FALSE are accepted, recommend
  // defaults to false, and the element text is trimmed of surrounding whitespace. Without info,
  // the description is built from the action and name. An explicit info='' gives an empty
  // description, not the default.
  const EntryCase cases[] = {
      {"<restricted-domains-plugin><domain add='true'>example.com</domain></restricted-domains-plugin>",
       {"example.com", true, "Adds the example.com domain to the restricted zone", false}},
      {"<restricted-domains-plugin><domain add='0' recommend='1'>x.test</domain></restricted-domains-plugin>",
       {"x.test", false, "Removes the x.test domain from the restricted zone", true}},
      {"<restricted-domains-plugin><domain add='1'>\n    spaced.test\n  </domain></restricted-domains-plugin>",
       {"spaced.test", true, "Adds the spaced.test domain to the restricted zone", false}},
      {"<restricted-ranges-plugin><range add='TRUE' recommend='TRUE'>10.1.2.3</range></restricted-ranges-plugin>",
       {"10.1.2.3", true, "Adds the 10.1.2.3 range to the restricted zone", true}},
      {"<restricted-ranges-plugin><range add='FALSE' recommend='false'>10.1.2.4</range></restricted-ranges-plugin>",
       {"10.1.2.4", false, "Removes the 10.1.2.4 range from the restricted zone", false}},
      {"<hosts-block-plugin><host block='1' recommend='0'>ads.test</host></hosts-block-plugin>",
       {"ads.test", true, "Blocks ads.test", false}},
      {"<hosts-block-plugin><host block='false' info='' recommend='true'>old.test</host></hosts-block-plugin>",
       {"old.test", false, "", true}},
      {"<hosts-block-plugin><host block='true' info='Custom'>c.test</host></hosts-block-plugin>",
       {"c.test", true, "Custom", false}},
  };
  // All three maps are joined in one list, so an entry that lands in the wrong map, or a stray
  // extra entry, also fails the row.
  for (const EntryCase& row : cases) {
    SCOPED_TRACE(row.modifications);
    loadPlain(definitionsXml(productInfo("D", 1), row.modifications), definitionsXml(""));
    const auto model = engine->getDefinitions();
    std::vector<Entry> all = entries(model->domainDefinitions);
    for (const Entry& entry : entries(model->rangeDefinitions)) all.push_back(entry);
    for (const Entry& entry : entries(model->hostDefinitions)) all.push_back(entry);
    EXPECT_EQ(std::vector<Entry>{row.expected}, all);
  }
}

// The first load provides a model with one kept host entry. Every row below must fail and leave
// that model and the product name "Name Old" in place.
TEST_F(DefinitionsTest, BadEntriesAndDocumentsFailWithTheXmlLayersMessagesAndChangeNothing) {
  loadPlain(definitionsXml(productInfo("Old", 1), "<hosts-block-plugin><host block='1'>kept</host></hosts-block-plugin>"),
            definitionsXml(""));
  const auto before = engine->getDefinitions();
  // The rows are a missing add on a domain or range, a host that has add but no block, the
  // booleans 'yes' and 'True', which are not accepted, and a truncated document. Each message
  // comes from the XML layer, and only its start is compared.
  const std::pair<std::string, std::string> cases[] = {
      {definitionsXml(productInfo("D", 1), "<restricted-domains-plugin><domain>d</domain></restricted-domains-plugin>"),
       "Error when getting the attribute 'add' from an element.\n\nSystem error message: "},
      {definitionsXml(productInfo("D", 1), "<restricted-ranges-plugin><range info='x'>r</range></restricted-ranges-plugin>"),
       "Error when getting the attribute 'add' from an element.\n\nSystem error message: "},
      {definitionsXml(productInfo("D", 1), "<hosts-block-plugin><host add='1'>h</host></hosts-block-plugin>"),
       "Error when getting the attribute 'block' from an element.\n\nSystem error message: "},
      {definitionsXml(productInfo("D", 1), "<restricted-domains-plugin><domain add='yes'>d</domain></restricted-domains-plugin>"),
       "Error when getting the attribute. 'add' not a boolean. The attribute is set to: 'yes'."},
      {definitionsXml(productInfo("D", 1), "<hosts-block-plugin><host block='1' recommend='True'>h</host></hosts-block-plugin>"),
       "Error when getting the attribute. 'recommend' not a boolean. The attribute is set to: 'True'."},
      {"<vestrel-definition><derivate-product-info>", "Error when loading the XML document from the memory.\n\nError Code: "},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.first);
    const std::string got =
        failure<windows::com::xml::XMLException>([&] { loadPlain(row.first, definitionsXml("")); });
    EXPECT_EQ(0u, got.find(row.second)) << got;
    EXPECT_EQ(before, engine->getDefinitions());
    EXPECT_EQ("Name Old", engine->getProductName());
  }
}

// A stream that must not be read.
class UntouchableStream : public io::IStream {
 public:
  std::string read(std::size_t) override {
    ADD_FAILURE() << "read";
    return "";
  }
  std::int64_t size() override { return 0; }
  bool eof() override { return true; }
};

// The fixture's default is plain mode: the definitions are taken as uncompressed XML, and
// signatureCheck->signedData stays "" because no check ran.
TEST_F(DefinitionsTest, PlainModeNeitherReadsTheSignatureNorChecksIt) {
  io::file::TestStreamImpl definitions(definitionsXml(productInfo("D", 1)));
  UntouchableStream signature;
  io::file::TestStreamImpl permanent(definitionsXml(""));
  engine->loadDefinitions(definitions, signature, permanent);
  EXPECT_EQ("Name D", engine->getProductName());
  EXPECT_EQ("", signatureCheck->signedData);
}

// Loads the project's real definition sources, from the directory the VESTREL_SYSTEM_SOURCES macro
// names, opened in binary. Only non-empty values are required, so edits to those files do not
// break the test unless a value disappears.
TEST_F(DefinitionsTest, LoadsTheProjectsOwnPlainDefinitions) {
  io::file::IFStreamImpl definitions(VESTREL_SYSTEM_SOURCES "/definitions.xml", std::ios::binary);
  io::file::TestStreamImpl signature("");
  io::file::IFStreamImpl permanent(VESTREL_SYSTEM_SOURCES "/permanent-definitions.xml", std::ios::binary);
  engine->loadDefinitions(definitions, signature, permanent);
  EXPECT_NE("", engine->getProductName());
  EXPECT_NE("", engine->getProductVersion());
  EXPECT_NE("", engine->getIntroduction());
  EXPECT_NE("", engine->getDefinitions()->productInformation.updateUrl);
}

class NormalModeDefinitionsTest : public EngineFixture {
 protected:
  // The fixture is built with false. The tests below expect that to mean uncompressed input and a
  // signature check.
  NormalModeDefinitionsTest() : EngineFixture(false) {}

  // The three test streams exist only for the duration of the call, so nothing read from them may
  // be kept past loadDefinitions.
  void load(const std::string& definitionsData, const std::string& signature, const std::string& permanentData) {
    io::file::TestStreamImpl definitionsStream(definitionsData);
    io::file::TestStreamImpl signatureStream(signature);
    io::file::TestStreamImpl permanentStream(permanentData);
    engine->loadDefinitions(definitionsStream, signatureStream, permanentStream);
  }

  const std::string definitions = definitionsXml(productInfo("D", 4));
  const std::string permanent = definitionsXml(productInfo("P", 1));
};

// Both documents carry the "Z:" prefix here, and the signature is "SIG:valid". The check must
// receive the uncompressed definitions, the key and the bytes after the prefix. The limit passed
// to the uncompressor is compared as a fixed value.
TEST_F(NormalModeDefinitionsTest, UncompressesBothAndChecksTheDefinitionsAgainstTheSignature) {
  load("Z:" + definitions, "SIG:valid", "Z:" + permanent);
  EXPECT_EQ("Name D", engine->getProductName());
  EXPECT_EQ(512000000u, uncompressor->maximum);
  EXPECT_EQ("PUBLIC-KEY", signatureCheck->key);
  EXPECT_EQ(definitions, signatureCheck->signedData) << "the uncompressed definitions are checked";
  EXPECT_EQ("valid", signatureCheck->signatureBytes);
}

// A 100000-byte signature text is quoted as its first 4096 bytes, followed by a note giving the
// full size, so the message stays bounded.
TEST_F(NormalModeDefinitionsTest, ALongSignatureTextIsQuotedCut) {
  const std::string garbage(100000, 'g');
  const std::string message =
      failure<VestrelEngineException>([&] { load("Z:" + definitions, garbage, "Z:" + permanent); });
  EXPECT_EQ("Error parsing the Xml Signature. The xml data size is 100000 bytes. XML data: [" +
                std::string(4096, 'g') + " [... cut: 100000 bytes in all]].",
            message);
}

// "garbage" is 7 bytes, under the 4096 cut, so it is quoted whole. For "SIG:forged", the key size
// 10 is the length of "PUBLIC-KEY", and the signature size 6 is the length of "forged". Either
// document without the "Z:" prefix fails to uncompress.
TEST_F(NormalModeDefinitionsTest, RefusesWhatDoesNotUncompressOrVerify) {
  EXPECT_EQ("Error parsing the Xml Signature. The xml data size is 7 bytes. XML data: [garbage].",
            failure<VestrelEngineException>([&] { load("Z:" + definitions, "garbage", "Z:" + permanent); }));
  EXPECT_EQ("The signature did not match the signed data. Public key size: 10. XML data size: " +
                std::to_string(definitions.size()) + ". Signature size: 6.",
            failure<VestrelEngineException>([&] { load("Z:" + definitions, "SIG:forged", "Z:" + permanent); }));
  EXPECT_EQ("The data is damaged.",
            failure<compression::CompressionException>([&] { load(definitions, "SIG:valid", "Z:" + permanent); }));
  EXPECT_EQ("The data is damaged.",
            failure<compression::CompressionException>([&] { load("Z:" + definitions, "SIG:valid", permanent); }));
  // No load in this fixture ever succeeded, so the product name is still empty after all four
  // failures.
  EXPECT_EQ("", engine->getProductName());
}

}  // namespace
}  // namespace engine_test
