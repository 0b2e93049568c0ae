// vestrel-reg's commands run in process: their output, their questions, and that bad input
// changes nothing.
#include <gtest/gtest.h>

#include <sstream>

#include "RegTool.h"
#include "support/TempRegistry.h"
#include "windows/registry/RegFileParser.h"

namespace {

using testing_support::readFile;
using testing_support::writeFile;

// Runs the registry tool's commands in memory. Each call builds a new tool over an input stream
// holding the typed answers and two output streams, then returns the status with both captured
// texts. The fixture's temporary registry lasts for the whole test, so adds, deletes, imports and
// exports within one test see each other's effects in call order. The tests pin the exact output
// layout and the yes/no prompts before overwriting or deleting. They also check that syntax errors
// and faulty .reg files leave the registry unchanged, which a later query proves by reporting the
// key as missing.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class RegToolTest : public testing::Test {
 protected:
  // A fresh tool per call, so only the registry carries state between commands; with the default
  // empty answers every prompt meets end of input, which the delete test shows counts as a
  // refusal.
  Outcome run(const std::vector<std::string>& args, const std::string& answers = "") {
    std::istringstream in(answers);
    std::ostringstream out;
    std::ostringstream err;
    const int status = vestrel_reg::RegTool(in, out, err).run(args);
    return {status, out.str(), err.str()};
  }
  // The error text is the failure message, so a nonzero status shows its cause; the error stream
  // must also stay empty on success.
  void expectSuccess(const std::vector<std::string>& args, const std::string& answers = "") {
    const Outcome result = run(args, answers);
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("", result.err);
  }
  // With /s the output also holds each subkey's values, so a text search finds a value anywhere in
  // the tree.
  std::string query(const std::string& key) { return run({"query", key, "/s"}).out; }

  testing_support::TempRegistry registry;
  // Query and delete give this same text for a missing key and for a missing value.
  const std::string notFound =
      "ERROR: The system was unable to find the specified registry key or value.\n";
};

// Root names are accepted short, long or in any case, type names in any case, and switches with
// '-' as well as '/'; values print in the order they were added, while subkeys print Empty before
// Sub though Sub was added first.
TEST_F(RegToolTest, AddsAndQueriesValuesOfEveryType) {
  // Without /t the value is REG_SZ.
  expectSuccess({"add", "HKCU\\Software\\Tool", "/v", "Text", "/d", "hello world"});
  // 0x2A is read as hexadecimal, 42, and printed back in lower case as 0x2a.
  expectSuccess({"add", "HKEY_CURRENT_USER\\Software\\Tool", "/v", "Number", "/t", "reg_dword",
                 "/d", "0x2A"});
  // 18446744073709551615 is 2^64 - 1, the largest QWORD, printed as sixteen f digits.
  expectSuccess({"add", "hkcu\\software\\tool", "/v", "Big", "/t", "REG_QWORD", "/d",
                 "18446744073709551615"});
  // Binary data is read as hex pairs and printed back in upper case.
  expectSuccess({"add", "HKCU\\Software\\Tool", "-v", "Bin", "-t", "REG_BINARY", "-d", "00ff10"});
  expectSuccess(
      {"add", "HKCU\\Software\\Tool", "/v", "Path", "/t", "REG_EXPAND_SZ", "/d", "%HOME%\\x"});
  // /se sets the separator that splits "a,b" into two strings; the listing joins them with a
  // literal \0.
  expectSuccess(
      {"add", "HKCU\\Software\\Tool", "/v", "List", "/t", "REG_MULTI_SZ", "/d", "a,b", "/se", ","});
  // /ve addresses the key's unnamed value, listed as (Default).
  expectSuccess({"add", "HKCU\\Software\\Tool\\Sub", "/ve", "/d", "default"});
  // A key with no value switch is still created, empty.
  expectSuccess({"add", "HKCU\\Software\\Tool\\Empty"});

  // Layout: a blank line, the key with its root spelled out, each value indented four spaces with
  // four-space gaps, a blank line, then the direct subkeys by name only.
  EXPECT_EQ(
      "\nHKEY_CURRENT_USER\\Software\\Tool\n"
      "    Text    REG_SZ    hello world\n"
      "    Number    REG_DWORD    0x2a\n"
      "    Big    REG_QWORD    0xffffffffffffffff\n"
      "    Bin    REG_BINARY    00FF10\n"
      "    Path    REG_EXPAND_SZ    %HOME%\\x\n"
      "    List    REG_MULTI_SZ    a\\0b\n"
      "\n"
      "HKEY_CURRENT_USER\\Software\\Tool\\Empty\n"
      "HKEY_CURRENT_USER\\Software\\Tool\\Sub\n",
      run({"query", "HKCU\\Software\\Tool"}).out);
  EXPECT_EQ("\nHKEY_CURRENT_USER\\Software\\Tool\\Sub\n    (Default)    REG_SZ    default\n\n",
            run({"query", "HKCU\\Software\\Tool\\Sub", "/ve"}).out);
  // The name is matched without regard to case, and the output shows it as it was typed in the
  // query.
  EXPECT_EQ("\nHKEY_CURRENT_USER\\Software\\Tool\n    text    REG_SZ    hello world\n\n",
            run({"query", "HKCU\\Software\\Tool", "/v", "text"}).out);
  // find locates the blank line that closes the Tool block; +1 keeps one newline, so the rest
  // starts like a fresh block, and under /s each subkey gets its own block with its values.
  EXPECT_EQ(
      "\nHKEY_CURRENT_USER\\Software\\Tool\\Empty\n"
      "\nHKEY_CURRENT_USER\\Software\\Tool\\Sub\n    (Default)    REG_SZ    default\n",
      query("HKCU\\Software\\Tool").substr(query("HKCU\\Software\\Tool").find("\n\nHKEY") + 1));
}

// Missing keys and values fail with status 1, and /f on delete skips only the question, not the
// existence check.
TEST_F(RegToolTest, MissingKeysAndValuesAreReported) {
  const Outcome missingKey = run({"query", "HKCU\\Software\\Nothing"});
  EXPECT_EQ(1, missingKey.status);
  EXPECT_EQ(notFound, missingKey.err);
  const Outcome missingValue = run({"query", "HKCU\\Software", "/v", "Nothing"});
  EXPECT_EQ(1, missingValue.status);
  EXPECT_EQ(notFound, missingValue.err);
  EXPECT_EQ(notFound, run({"delete", "HKCU\\Software\\Nothing", "/f"}).err);
  EXPECT_EQ(notFound, run({"delete", "HKCU\\Software", "/v", "Nothing", "/f"}).err);
}

// The prompt goes to the output stream and is followed, on the same line, by the cancellation
// text.
TEST_F(RegToolTest, AsksBeforeOverwritingOrDeleting) {
  expectSuccess({"add", "HKCU\\Software\\Tool", "/v", "Text", "/d", "first"});
  Outcome declined = run({"add", "HKCU\\Software\\Tool", "/v", "Text", "/d", "second"}, "no\n");
  EXPECT_EQ(1, declined.status);
  EXPECT_EQ("Value Text exists, overwrite(Yes/No)? The operation was cancelled by the user.\n",
            declined.out);
  // The declined add left the old value in place.
  EXPECT_NE(std::string::npos, query("HKCU\\Software\\Tool").find("first"));
  expectSuccess({"add", "HKCU\\Software\\Tool", "/v", "Text", "/d", "second"}, "yes\n");
  EXPECT_NE(std::string::npos, query("HKCU\\Software\\Tool").find("second"));

  // Without an answer nothing is deleted.
  EXPECT_EQ(1, run({"delete", "HKCU\\Software\\Tool"}).status);
  // "n" declines as "no" does, and "y" later accepts as "yes" does.
  EXPECT_EQ(1, run({"delete", "HKCU\\Software\\Tool", "/v", "Text"}, "n\n").status);
  EXPECT_NE(std::string::npos, query("HKCU\\Software\\Tool").find("second"));
  expectSuccess({"delete", "HKCU\\Software\\Tool", "/v", "Text"}, "y\n");
  EXPECT_EQ(std::string::npos, query("HKCU\\Software\\Tool").find("second"));
}

// /va removes every value of the key but keeps its subkeys; a delete without /va then removes the
// key with its whole subtree.
TEST_F(RegToolTest, DeletesKeysWithEverythingBelowAndAllValues) {
  expectSuccess({"add", "HKCU\\Software\\Tool\\A\\B", "/v", "x", "/d", "1"});
  expectSuccess({"add", "HKCU\\Software\\Tool", "/v", "y", "/d", "2"});
  expectSuccess({"add", "HKCU\\Software\\Tool", "/v", "z", "/d", "3"});
  expectSuccess({"delete", "HKCU\\Software\\Tool", "/va", "/f"});
  // Without /s only the direct subkey A is listed, not A\B.
  EXPECT_EQ("\nHKEY_CURRENT_USER\\Software\\Tool\n\nHKEY_CURRENT_USER\\Software\\Tool\\A\n",
            run({"query", "HKCU\\Software\\Tool"}).out);
  expectSuccess({"delete", "HKCU\\Software\\Tool", "/f"});
  // The whole tree is gone, including A\B.
  EXPECT_EQ(notFound, run({"query", "HKCU\\Software\\Tool"}).err);
  // A root key is refused as a syntax error even with /f.
  EXPECT_EQ(
      "ERROR: Invalid syntax: a root key cannot be deleted.\n"
      "Type \"vestrel-reg --help\" for usage.\n",
      run({"delete", "HKCU", "/f"}).err);
}

TEST_F(RegToolTest, ExportsAndImportsRegFiles) {
  // The fixture loads a prepared .reg file so the export has a known subtree to write.
  registry.import("roundtrip.reg");
  const std::string file = registry.directory().file("out.reg");
  expectSuccess({"export", "HKCU\\Software\\VestrelTest\\RoundTrip", file});
  const std::string exported = readFile(file);
  // Only the two leading bytes are pinned here; the full text is compared after the later exports.
  EXPECT_EQ(exported.substr(0, 2), "\xff\xfe");

  // An existing file is replaced only when the user agrees, or with /y.
  writeFile(file, "keep");
  // This export names the parent key, so going ahead would have changed the file; declining keeps
  // "keep" and returns 1.
  EXPECT_EQ(1, run({"export", "HKCU\\Software\\VestrelTest", file}, "n\n").status);
  EXPECT_EQ("keep", readFile(file));
  // /y replaces the file without a question, and the bytes match the first export exactly.
  expectSuccess({"export", "HKCU\\Software\\VestrelTest\\RoundTrip", file, "/y"});
  EXPECT_EQ(exported, readFile(file));

  // After the subtree is deleted and the file imported again, a new export is byte-identical, so
  // the round trip loses nothing.
  expectSuccess({"delete", "HKCU\\Software\\VestrelTest", "/f"});
  expectSuccess({"import", file});
  expectSuccess({"export", "HKCU\\Software\\VestrelTest\\RoundTrip", file, "/y"});
  EXPECT_EQ(exported, readFile(file));
}

TEST_F(RegToolTest, BadFileIsRefusedWhole) {
  const std::string file = registry.directory().file("bad.reg");
  writeFile(file, "REGEDIT4\n[HKCU\\Software\\Tool]\n\"a\"=\"1\"\n\"b\"=dword:xyz\n");
  const Outcome result = run({"import", file});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("ERROR: " + file +
                ": Error in the registry file, line 4: a dword needs 1 to 8 hexadecimal digits: "
                "dword:xyz\n",
            result.err);
  EXPECT_EQ(notFound, run({"query", "HKCU\\Software\\Tool"}).err) << "nothing applied";

  const Outcome missing = run({"import", registry.directory().file("none.reg")});
  EXPECT_EQ(1, missing.status);
  // For a missing file only the "ERROR: " prefix at position 0 is pinned.
  EXPECT_EQ(0u, missing.err.find("ERROR: ")) << missing.err;
}

TEST_F(RegToolTest, FileDeletingARootIsRefusedBeforeAnythingIsApplied) {
  const std::string file = registry.directory().file("root.reg");
  writeFile(file, "REGEDIT4\n[HKCU\\Software\\Tool]\n\"a\"=\"1\"\n\n[-HKEY_CURRENT_USER]\n");
  const Outcome result = run({"import", file});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ("ERROR: " + file + ": Error in the registry file, line 5: a root key cannot be deleted.\n",
            result.err);
  EXPECT_EQ(notFound, run({"query", "HKCU\\Software\\Tool"}).err) << "nothing applied";
  // A deep key under the same root still answers, so the root itself was not touched.
  EXPECT_EQ(0, run({"query", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet "
                            "Settings\\ZoneMap\\Domains"}).status);
}

// Each row's why is the text between the fixed "Invalid syntax" prefix and the usage line.
TEST_F(RegToolTest, BadCommandLinesChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string why;
  };
  // 4294967296 is 2^32, one past the largest DWORD, and -1 is refused because no sign is accepted.
  const Case cases[] = {
      {{"frobnicate"}, "unknown operation 'frobnicate'"},
      {{"query"}, "'query' takes 1 name, got 0"},
      {{"export", "HKCU\\x"}, "'export' takes 2 names, got 1"},
      {{"add", "HKCU\\Software\\Tool", "/v"}, "/v needs a value"},
      {{"add", "HKCU\\Software\\Tool", "/x"}, "unknown switch /x"},
      {{"query", "HKCU\\Software\\Tool", "/f"}, "/f does not belong to 'query'"},
      {{"add", "HKCU\\Software\\Tool", "/t", "REG_DWORD", "/d", "4294967296"},
       "'4294967296' is no REG_DWORD (a number in decimal, or in hexadecimal after 0x, that fits "
       "its size)"},
      {{"add", "HKCU\\Software\\Tool", "/t", "REG_DWORD", "/d", "-1"},
       "'-1' is no REG_DWORD (a number in decimal, or in hexadecimal after 0x, that fits its "
       "size)"},
      {{"add", "HKCU\\Software\\Tool", "/t", "REG_BINARY", "/d", "abc"},
       "binary data needs an even number of hex digits"},
      {{"add", "HKCU\\Software\\Tool", "/t", "REG_BINARY", "/d", "zz"},
       "binary data takes hex digits only, not 'z'"},
      {{"add", "HKCU\\Software\\Tool", "/t", "REG_LINK", "/d", "x"},
       "unsupported type 'REG_LINK' (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, "
       "REG_BINARY, REG_NONE)"},
      {{"add", "HKXX\\Software\\Tool"},
       "'HKXX\\Software\\Tool' is no key name: it must start with HKEY_CLASSES_ROOT (HKCR), "
       "HKEY_CURRENT_USER (HKCU), HKEY_LOCAL_MACHINE (HKLM), HKEY_USERS (HKU) or "
       "HKEY_CURRENT_CONFIG (HKCC)"},
      {{"delete", "HKCU\\Software\\Tool", "/va", "/v", "x"},
       "/va and /v or /ve exclude each other"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.why);
    const Outcome result = run(row.args);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("ERROR: Invalid syntax: " + row.why + ".\nType \"vestrel-reg --help\" for usage.\n",
              result.err);
  }
  // None of the refused add lines created the key.
  EXPECT_EQ(notFound, run({"query", "HKCU\\Software\\Tool"}).err);
}

// --help and /? give identical output, and it names the variable VESTREL_REGISTRY.
TEST_F(RegToolTest, HelpNamesTheStoreVariable) {
  const Outcome help = run({"--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_NE(std::string::npos, help.out.find("VESTREL_REGISTRY"));
  EXPECT_EQ(help.out, run({"/?"}).out);
}

}  // namespace
