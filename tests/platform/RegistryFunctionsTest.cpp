// The registry functions' contract, pinned in the manner of Wine's registry tests: a fresh
// test key each time, the last error preset to a sentinel that no registry call may touch,
// buffers filled with 0xbd to catch writes that should not happen, exact sizes and codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/TempRegistry.h"

namespace {

// Set as the last error after SetUp, and TearDown expects it unchanged. Any registry call in a
// test body that writes the last error therefore fails that test.
constexpr DWORD sentinel = 0xdeadbeef;
// Output buffers are filled with this byte first, so a byte still equal to it after a call shows
// that the call did not write there.
constexpr BYTE fill = 0xbd;

// The registry member is built with the fixture, before SetUp opens main, and lives until after
// TearDown closes main.
class RegistryFunctions : public testing::Test {
 protected:
  void SetUp() override {
    // Creating rather than opening makes the key exist whatever the store held. If this ASSERT
    // fails, SetUp aborts and gtest does not run the test body.
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\VestrelTest", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &main, nullptr));
    // Set after the create, so only calls from the test body up to TearDown's check are held to
    // the sentinel.
    SetLastError(sentinel);
  }
  void TearDown() override {
    // Checked before RegCloseKey, so closing main is not held to the sentinel rule.
    EXPECT_EQ(sentinel, GetLastError()) << "a registry function set the last error";
    RegCloseKey(main);
  }

  // On failure the error is recorded with the path as a non-fatal failure, and the null handle is
  // returned so the test goes on.
  HKEY create(HKEY parent, const char* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             access, nullptr, &key, nullptr))
        << path;
    return key;
  }
  // Opens without creating. On failure the test continues with a null handle, which the registry
  // calls reject with ERROR_INVALID_HANDLE.
  HKEY open(HKEY parent, const char* path, REGSAM access) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(parent, path, 0, access, &key)) << path;
    return key;
  }
  // Passes exactly data.size() bytes. A caller that wants a stored terminator puts it in the
  // string, as std::string("x", 2) does.
  static LSTATUS set(HKEY key, const char* name, DWORD type, const std::string& data) {
    return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
  }
  // Walks indexes from 0 until RegEnumKeyA returns anything but success, so the list ends at
  // ERROR_NO_MORE_ITEMS or at the first error. The 256-byte buffer holds a 255-byte name and its
  // zero.
  static std::vector<std::string> subkeys(HKEY key) {
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0; RegEnumKeyA(key, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
      names.push_back(name);
    }
    return names;
  }
  static std::vector<std::string> valueNames(HKEY key) {
    std::vector<std::string> names;
    char name[256];
    // The size is both input and output: each call overwrites it with the name's length, so the
    // loop's increment resets it to the full buffer.
    DWORD size = sizeof name;
    for (DWORD i = 0;
         RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, size = sizeof name) {
      names.push_back(name);
    }
    return names;
  }

  testing_support::TempRegistry registry;
  // Handle to the test key; every test creates its keys and values below it.
  HKEY main = nullptr;
};

// The disposition tells whether the call made the final key of the path or found it already there.
TEST_F(RegistryFunctions, CreateAndOpenFollowPathRules) {
  DWORD disposition = 0;
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(main, "One\\Two\\Three", 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, &disposition));
  EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
  RegCloseKey(key);
  // Every missing key on the way is made; names are found in any case.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(main, "ONE\\two", 0, nullptr, 0, KEY_READ, nullptr, &key,
                                           &disposition));
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
  // "Three" is listed under the key reached as "ONE\\two", so that key is the One\Two made above.
  EXPECT_EQ(std::vector<std::string>{"Three"}, subkeys(key));
  RegCloseKey(key);
  // Enumeration gives the spelling from the first creation, "One", not the "ONE" of the second
  // call.
  EXPECT_EQ(std::vector<std::string>{"One"}, subkeys(main)) << "case preserved";

  // Trailing and repeated backslashes are ignored; a leading one is a bad path.
  key = open(main, "One\\\\Two\\", KEY_READ);
  RegCloseKey(key);
  // Preset to a non-null value; the two checks that follow look only at the returned codes.
  key = reinterpret_cast<HKEY>(0x1234);
  EXPECT_EQ(ERROR_BAD_PATHNAME, RegOpenKeyExA(main, "\\One", 0, KEY_READ, &key));
  EXPECT_EQ(ERROR_BAD_PATHNAME,
            RegCreateKeyExA(main, "\\New", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr));

  // A missing key is not made by opening, and the result is cleared.
  key = reinterpret_cast<HKEY>(0x1234);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(main, "One\\Missing", 0, KEY_READ, &key));
  EXPECT_EQ(nullptr, key);
  // Repeated to show that the failed open created nothing: the key is still not found.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(main, "One\\Missing", 0, KEY_READ, &key));

  // Names up to 255 bytes.
  const std::string longest(255, 'n');
  RegCloseKey(create(main, longest.c_str()));
  // 256 bytes is one past the limit and gives ERROR_INVALID_PARAMETER, not a path error.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKeyExA(main, (longest + "n").c_str(), 0, nullptr, 0,
                                                     KEY_READ, nullptr, &key, nullptr));
}

TEST_F(RegistryFunctions, HandlesAreCheckedAndPredefinedKeysReturnedAsTheyAre) {
  HKEY key = nullptr;
  // An empty or null subkey under a predefined key returns that same predefined handle, not a new
  // one.
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "", 0, KEY_READ, &key));
  EXPECT_EQ(HKEY_CURRENT_USER, key);
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key));
  EXPECT_EQ(HKEY_LOCAL_MACHINE, key);
  // Closing a predefined handle succeeds.
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_LOCAL_MACHINE));
  // Like the system, only the low 32 bits of a predefined handle count.
  const auto widened = reinterpret_cast<HKEY>((std::uintptr_t{0xdeadbeef} << 32) | 0x80000001u);
  // The low half of widened equals HKEY_CURRENT_USER's value, so "Software" opens below that root.
  key = open(widened, "Software", KEY_READ);
  RegCloseKey(key);

  // main is not predefined, so opening it with an empty path yields a distinct handle. Closing
  // that handle twice shows it is tracked: the second close is refused.
  HKEY again = open(main, "", KEY_READ);
  EXPECT_NE(main, again);
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(again));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(again));
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(nullptr));

  // A null handle, a value never handed out, and two predefined keys the store does not serve.
  // Each one is refused by open, query and set alike.
  const HKEY invalid[] = {nullptr, reinterpret_cast<HKEY>(0xcafebabe), HKEY_PERFORMANCE_DATA,
                          HKEY_DYN_DATA};
  for (HKEY handle : invalid) {
    SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(handle));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegOpenKeyExA(handle, "Software", 0, KEY_READ, &key));
    EXPECT_EQ(ERROR_INVALID_HANDLE,
              RegQueryValueExA(handle, "", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_INVALID_HANDLE, set(handle, "v", REG_SZ, std::string("x", 2)));
  }

  // A missing result pointer gives ERROR_INVALID_PARAMETER from open but ERROR_BADKEY from create.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegOpenKeyExA(main, "x", 0, KEY_READ, nullptr));
  EXPECT_EQ(ERROR_BADKEY,
            RegCreateKeyExA(main, "x", 0, nullptr, 0, KEY_READ, nullptr, nullptr, nullptr));
  // Volatile keys are refused.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegCreateKeyExA(main, "x", 0, nullptr, REG_OPTION_VOLATILE,
                                                     KEY_READ, nullptr, &key, nullptr));
}

TEST_F(RegistryFunctions, QueryReportsSizesAndLeavesBuffersAloneWhenTooSmall) {
  // Seven bytes, "foobar" and its zero, so the stored size counts the terminator.
  ASSERT_EQ(ERROR_SUCCESS, set(main, "Test", REG_SZ, std::string("foobar", 7)));

  DWORD type = sentinel;
  DWORD size = 0;
  // "test" finds "Test". With no data buffer and a size pointer, the call reports the size alone.
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(main, "test", nullptr, &type, nullptr, &size));
  EXPECT_EQ(REG_SZ, type);
  EXPECT_EQ(7u, size);

  BYTE buffer[16];
  std::memset(buffer, fill, sizeof buffer);
  type = sentinel;
  // An offer of 6 is one byte short of 7. The call gives ERROR_MORE_DATA, fills in the needed size
  // and the type, and writes no data.
  size = 6;
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(main, "TEST", nullptr, &type, buffer, &size));
  EXPECT_EQ(7u, size);
  EXPECT_EQ(REG_SZ, type);
  EXPECT_EQ(fill, buffer[0]) << "buffer written after ERROR_MORE_DATA";

  // Exactly 7 fits. buffer[7] still holding the fill byte shows nothing is written past the stored
  // size.
  size = 7;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(main, "Test", nullptr, &type, buffer, &size));
  EXPECT_EQ(7u, size);
  EXPECT_STREQ("foobar", reinterpret_cast<char*>(buffer));
  EXPECT_EQ(fill, buffer[7]);

  // A missing value: the size is cleared only when no buffer was given.
  size = sentinel;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            RegQueryValueExA(main, "Nonexistent", nullptr, &type, nullptr, &size));
  EXPECT_EQ(0u, size);
  size = sizeof buffer;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            RegQueryValueExA(main, "Nonexistent", nullptr, &type, buffer, &size));
  EXPECT_EQ(sizeof buffer, size);

  // The reserved argument must be null; a non-null pointer there is rejected.
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegQueryValueExA(main, "Test", &size, nullptr, nullptr, nullptr));
  // A data buffer without a size pointer is rejected.
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegQueryValueExA(main, "Test", nullptr, nullptr, buffer, nullptr));
}

TEST_F(RegistryFunctions, StringsWithoutTerminatorComeBackAsStored) {
  const std::string string = "FullString";
  // 10 bytes stored, with no terminating zero.
  const DWORD stored = static_cast<DWORD>(string.size());
  ASSERT_EQ(ERROR_SUCCESS, set(main, "stringtest", REG_SZ, string));

  BYTE buffer[16];
  struct Case {
    DWORD offered;
    BYTE afterData;  // the byte after the data: untouched without room, a zero with room
  };
  // Offers of 10, 11 and 14 bytes. At exactly 10 the byte after the data keeps the fill. With
  // room, a zero is written there, yet the reported size stays 10, the stored length.
  for (const Case& row : {Case{stored, fill}, Case{stored + 1, 0}, Case{stored + 4, 0}}) {
    SCOPED_TRACE(row.offered);
    std::memset(buffer, fill, sizeof buffer);
    DWORD size = row.offered;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(main, "stringtest", nullptr, nullptr, buffer, &size));
    EXPECT_EQ(stored, size);
    EXPECT_EQ(0, std::memcmp(buffer, string.data(), stored));
    EXPECT_EQ(row.afterData, buffer[stored]);

    // main holds only this value, so RegEnumValueA at index 0 returns it, under the same
    // terminator rule as the query.
    std::memset(buffer, fill, sizeof buffer);
    char name[16];
    DWORD nameSize = sizeof name;
    size = row.offered;
    ASSERT_EQ(ERROR_SUCCESS,
              RegEnumValueA(main, 0, name, &nameSize, nullptr, nullptr, buffer, &size));
    EXPECT_EQ(stored, size);
    EXPECT_EQ(row.afterData, buffer[stored]);
  }
}

TEST_F(RegistryFunctions, DataOfEveryKindIsStoredExactly) {
  // Built with an explicit length so that the embedded zero bytes are kept.
  const std::string binary("\0\x01\xff\0", 4);
  ASSERT_EQ(ERROR_SUCCESS, set(main, "bin", REG_BINARY, binary));
  ASSERT_EQ(ERROR_SUCCESS, set(main, "empty", REG_SZ, ""));
  // Null data with a size of 0 stores an empty binary value.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(main, "null", 0, REG_BINARY, nullptr, 0));
  // Null data with a nonzero size is refused, and the empty "null" value stays as it was.
  EXPECT_EQ(ERROR_NOACCESS, RegSetValueExA(main, "null", 0, REG_BINARY, nullptr, 4));
  // Overwriting changes type and data but keeps the first spelling of the name.
  ASSERT_EQ(ERROR_SUCCESS, set(main, "Kept", REG_SZ, std::string("a", 2)));
  // The DWORD is the little-endian bytes of 42, so type and data both change while the name stays
  // "Kept".
  ASSERT_EQ(ERROR_SUCCESS, set(main, "KEPT", REG_DWORD, std::string("\x2a\0\0\0", 4)));

  struct Case {
    const char* name;
    DWORD type;
    std::string data;
  };
  const Case cases[] = {{"bin", REG_BINARY, binary},
                        {"empty", REG_SZ, ""},
                        {"null", REG_BINARY, ""},
                        {"kept", REG_DWORD, std::string("\x2a\0\0\0", 4)}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    BYTE buffer[16];
    std::memset(buffer, fill, sizeof buffer);
    DWORD type = 0;
    DWORD size = sizeof buffer;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(main, row.name, nullptr, &type, buffer, &size));
    EXPECT_EQ(row.type, type);
    // The comparison uses the size the query returned, so the empty values read back as empty
    // strings.
    EXPECT_EQ(row.data, std::string(reinterpret_cast<char*>(buffer), size));
  }
  // Values list in the order of first writing, and the overwritten value still shows as "Kept".
  EXPECT_EQ((std::vector<std::string>{"bin", "empty", "null", "Kept"}), valueNames(main));
}

TEST_F(RegistryFunctions, DefaultValueHasTheEmptyName) {
  // A null name sets the default value, which the query then reads by the empty name.
  ASSERT_EQ(ERROR_SUCCESS, set(main, nullptr, REG_SZ, std::string("d", 2)));
  char data[4];
  DWORD size = sizeof data;
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryValueExA(main, "", nullptr, nullptr, reinterpret_cast<LPBYTE>(data), &size));
  EXPECT_STREQ("d", data);
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(main, nullptr));
  // The delete by null has already removed it, which shows that null and "" name one and the same
  // value.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(main, ""));
}

TEST_F(RegistryFunctions, HandleIsLimitedToItsAccessRights) {
  // Sub gives ENUM_KEYS an entry at index 0, and "v" gives QUERY, SET and DELETE_VALUE a target.
  RegCloseKey(create(main, "Sub"));
  ASSERT_EQ(ERROR_SUCCESS, set(main, "v", REG_SZ, std::string("x", 2)));

  enum Operation { QUERY, SET, DELETE_VALUE, ENUM_KEYS, ENUM_VALUES, INFO };
  struct Case {
    REGSAM access;
    Operation operation;
    LSTATUS expected;
  };
  // Each row opens the test key with one access mask and tries one operation. Query rights also
  // allow value enumeration but not subkey enumeration. Set rights allow deleting a value but not
  // reading key info. The generic masks and MAXIMUM_ALLOWED map onto these rights, and a mask of 0
  // allows nothing.
  const Case cases[] = {
      {KEY_QUERY_VALUE, QUERY, ERROR_SUCCESS},
      {KEY_QUERY_VALUE, SET, ERROR_ACCESS_DENIED},
      {KEY_QUERY_VALUE, ENUM_KEYS, ERROR_ACCESS_DENIED},
      {KEY_QUERY_VALUE, ENUM_VALUES, ERROR_SUCCESS},
      {KEY_SET_VALUE, QUERY, ERROR_ACCESS_DENIED},
      {KEY_SET_VALUE, SET, ERROR_SUCCESS},
      {KEY_SET_VALUE, DELETE_VALUE, ERROR_SUCCESS},
      {KEY_SET_VALUE, INFO, ERROR_ACCESS_DENIED},
      {KEY_READ, QUERY, ERROR_SUCCESS},
      {KEY_READ, ENUM_KEYS, ERROR_SUCCESS},
      {KEY_READ, SET, ERROR_ACCESS_DENIED},
      {KEY_READ, DELETE_VALUE, ERROR_ACCESS_DENIED},
      {KEY_CREATE_SUB_KEY, SET, ERROR_ACCESS_DENIED},
      {KEY_CREATE_SUB_KEY, QUERY, ERROR_ACCESS_DENIED},
      {GENERIC_READ, ENUM_KEYS, ERROR_SUCCESS},
      {GENERIC_READ, SET, ERROR_ACCESS_DENIED},
      {GENERIC_WRITE, SET, ERROR_SUCCESS},
      {MAXIMUM_ALLOWED, SET, ERROR_SUCCESS},
      {0, QUERY, ERROR_ACCESS_DENIED},
      {0, ENUM_VALUES, ERROR_ACCESS_DENIED},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(testing::Message()
                 << "access " << std::hex << row.access << " operation " << row.operation);
    // Opened afresh for each row with only that row's rights, through main's path under
    // HKEY_CURRENT_USER.
    HKEY key = open(HKEY_CURRENT_USER, "Software\\VestrelTest", row.access);
    char name[16];
    DWORD nameSize = sizeof name;
    DWORD count = 0;
    // Preset to a code no operation should return, so an unhandled operation shows up as a
    // mismatch.
    LSTATUS result = ERROR_INVALID_FUNCTION;
    switch (row.operation) {
      case QUERY:
        result = RegQueryValueExA(key, "v", nullptr, nullptr, nullptr, nullptr);
        break;
      case SET:
        result = set(key, "v", REG_SZ, std::string("y", 2));
        break;
      case DELETE_VALUE:
        // "v" is written back through main after every delete attempt, so later rows find it
        // whether or not this row removed it.
        result = RegDeleteValueA(key, "v");
        set(main, "v", REG_SZ, std::string("x", 2));
        break;
      case ENUM_KEYS:
        result = RegEnumKeyA(key, 0, name, sizeof name);
        break;
      case ENUM_VALUES:
        result = RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
        break;
      case INFO:
        // Only the subkey count is requested; every other output is null.
        result = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr);
        break;
    }
    EXPECT_EQ(row.expected, result);
    RegCloseKey(key);
  }

  // Opening, creating and deleting below a handle need no rights on it, as in the system.
  HKEY none = open(main, "", 0);
  // The child gets KEY_SET_VALUE only, which is enough to write its value.
  HKEY child = create(none, "Sub\\Child", KEY_SET_VALUE);
  EXPECT_EQ(ERROR_SUCCESS, set(child, "w", REG_DWORD, std::string(4, '\0')));
  RegCloseKey(child);
  // Removes only Child; Sub stays.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(none, "Sub\\Child"));
  RegCloseKey(none);
}

TEST_F(RegistryFunctions, SubkeysEnumerateInCaseInsensitiveOrder) {
  char name[16];
  // On a key with no subkeys, index 0 is already past the end.
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyA(main, 0, name, sizeof name));
  for (const char* created :
       {"beta", "Alpha", "gamma", "ALPHA2", "_under", "Zulu", "\xc3\xa9t\xc3\xa9"}) {
    RegCloseKey(create(main, created));
  }
  // Compared in upper case, as the system does: '_' sorts after the letters, and an
  // accented letter after every ASCII character.
  EXPECT_EQ((std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma", "Zulu", "_under",
                                      "\xc3\xa9t\xc3\xa9"}),
            subkeys(main));
  // Other cases of an accented name find the same key.
  HKEY key = open(main, "\xc3\x89T\xc3\x89", KEY_READ);
  // Another case of the accented name opens the existing key.
  RegCloseKey(key);

  std::memset(name, fill, sizeof name);
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyA(main, 0, name, 5));  // "Alpha" and its zero need 6
  // Nothing is written when the name does not fit.
  EXPECT_EQ(static_cast<char>(fill), name[0]);
  EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyA(main, 0, name, 6));
  EXPECT_STREQ("Alpha", name);
  // Seven keys fill indexes 0 to 6, so index 7 is past the end.
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyA(main, 7, name, sizeof name));
  // A null name buffer is refused.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegEnumKeyA(main, 0, nullptr, 0));

  // A change between two calls shows at once.
  RegCloseKey(create(main, "Aardvark"));
  // After folding, "AA" sorts before "AL", so "Aardvark" takes index 0 ahead of "Alpha".
  EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyA(main, 0, name, sizeof name));
  EXPECT_STREQ("Aardvark", name);
}

TEST_F(RegistryFunctions, ValuesEnumerateInTheOrderFirstWritten) {
  for (const char* name : {"zeta", "Alpha", "mid"}) {
    ASSERT_EQ(ERROR_SUCCESS, set(main, name, REG_SZ, std::string("x", 2)));
  }
  // Overwriting keeps zeta's first position and first spelling.
  ASSERT_EQ(ERROR_SUCCESS, set(main, "ZETA", REG_DWORD, std::string(4, '\0')));
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValueA(main, "alpha"));
  // After a delete, writing the same name appends it at the end rather than reusing the old place.
  ASSERT_EQ(ERROR_SUCCESS, set(main, "Alpha", REG_SZ, std::string("x", 2)));
  EXPECT_EQ((std::vector<std::string>{"zeta", "mid", "Alpha"}), valueNames(main));
}

TEST_F(RegistryFunctions, EnumValueWritesNothingUnlessNameAndDataFit) {
  ASSERT_EQ(ERROR_SUCCESS, set(main, "Test", REG_SZ, std::string("foobar", 7)));
  struct Case {
    DWORD nameOffered;
    DWORD dataOffered;
    LSTATUS expected;
    DWORD nameAfter;
  };
  // "Test" needs 5 bytes for its name with the zero, and the data needs 7. On success the name
  // size becomes 4, the length without the zero. On any shortfall the name size stays as offered,
  // while the data size is set to 7 and the type is written.
  const Case cases[] = {
      {2, 2, ERROR_MORE_DATA, 2},    // both too small
      {4, 20, ERROR_MORE_DATA, 4},   // no room for the name's zero
      {0, 20, ERROR_MORE_DATA, 0},   // empty name buffer
      {20, 6, ERROR_MORE_DATA, 20},  // data one byte short
      {5, 7, ERROR_SUCCESS, 4},      // both exact
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(testing::Message() << row.nameOffered << "/" << row.dataOffered);
    char name[32];
    BYTE data[32];
    std::memset(name, fill, sizeof name);
    std::memset(data, fill, sizeof data);
    DWORD nameSize = row.nameOffered;
    DWORD dataSize = row.dataOffered;
    DWORD type = sentinel;
    EXPECT_EQ(row.expected,
              RegEnumValueA(main, 0, name, &nameSize, nullptr, &type, data, &dataSize));
    EXPECT_EQ(row.nameAfter, nameSize);
    EXPECT_EQ(7u, dataSize);
    EXPECT_EQ(REG_SZ, type);
    if (row.expected == ERROR_SUCCESS) {
      EXPECT_STREQ("Test", name);
      EXPECT_STREQ("foobar", reinterpret_cast<char*>(data));
    } else {
      // After a shortfall neither buffer holds any written byte.
      EXPECT_EQ(static_cast<char>(fill), name[0]);
      EXPECT_EQ(fill, data[0]);
    }
  }
  char name[8];
  DWORD nameSize = sizeof name;
  // The key holds one value, so index 1 is past the end.
  EXPECT_EQ(ERROR_NO_MORE_ITEMS,
            RegEnumValueA(main, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr));
  // A null name buffer and a null name size are each refused.
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegEnumValueA(main, 0, nullptr, &nameSize, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegEnumValueA(main, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(RegistryFunctions, KeyWithSubkeysCannotBeDeleted) {
  RegCloseKey(create(main, "Parent\\Child"));
  // Parent still has Child, so it cannot go.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(main, "Parent"));
  // A path deletes only its last component, found here in any case.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(main, "PARENT\\child"));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(main, "Parent"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(main, "Parent"));
  EXPECT_TRUE(subkeys(main).empty());

  // A null subkey is refused, whereas "" names the key itself.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, RegDeleteKeyA(main, nullptr));
  // A predefined root cannot be deleted through "" on it.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_CURRENT_USER, ""));
  HKEY root = open(HKEY_USERS, "", KEY_READ);
  // The root cannot be deleted through a handle opened on it either.
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(root, ""));
}

TEST_F(RegistryFunctions, HandleOfADeletedKeyReportsIt) {
  HKEY doomed = create(main, "Doomed");
  ASSERT_EQ(ERROR_SUCCESS, set(doomed, "v", REG_SZ, std::string("x", 2)));
  // A second handle to the same key, used after the key is gone.
  HKEY other = open(main, "Doomed", KEY_ALL_ACCESS);
  // Deleted through its own handle with an empty path.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(doomed, ""));

  char name[8];
  DWORD size = sizeof name;
  HKEY child = nullptr;
  // Each operation through the surviving handle, including creating a child, reports
  // ERROR_KEY_DELETED instead of acting.
  EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(other, "v", nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_KEY_DELETED, set(other, "v", REG_SZ, std::string("x", 2)));
  EXPECT_EQ(ERROR_KEY_DELETED, RegEnumKeyA(other, 0, name, sizeof name));
  EXPECT_EQ(ERROR_KEY_DELETED,
            RegEnumValueA(other, 0, name, &size, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_KEY_DELETED,
            RegCreateKeyExA(other, "Child", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr));
  // Both handles still close normally.
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(other));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(doomed));
  // A new key of the same name is a different key.
  HKEY reborn = create(main, "Doomed");
  // The old value did not carry over.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            RegQueryValueExA(reborn, "v", nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(reborn);
}

TEST_F(RegistryFunctions, QueryInfoCountsSubkeysAndValues) {
  RegCloseKey(create(main, "short"));
  RegCloseKey(create(main, "longer name"));
  // The default value holds "data" and its zero: 5 bytes.
  ASSERT_EQ(ERROR_SUCCESS, set(main, "", REG_SZ, std::string("data", 5)));
  // The name "value one" is 9 bytes and its data 17, both the largest here.
  ASSERT_EQ(ERROR_SUCCESS, set(main, "value one", REG_SZ, std::string("first value data", 17)));

  char className[8];
  std::memset(className, fill, sizeof className);
  DWORD classSize = sizeof className;
  // maxClass and security start at 9, so a 0 afterwards proves the call wrote them.
  DWORD subkeys = 0, maxSubkey = 0, maxClass = 9, values = 0, maxName = 0, maxData = 0;
  DWORD security = 9;
  FILETIME written{};
  ASSERT_EQ(ERROR_SUCCESS,
            RegQueryInfoKeyA(main, className, &classSize, nullptr, &subkeys, &maxSubkey, &maxClass,
                             &values, &maxName, &maxData, &security, &written));
  // The class is empty: its size becomes 0 and a zero is written in its first byte.
  EXPECT_EQ(0u, classSize);
  EXPECT_EQ('\0', className[0]);
  EXPECT_EQ(2u, subkeys);
  // 11 is the length of "longer name", the longer of the two subkey names.
  EXPECT_EQ(11u, maxSubkey);
  EXPECT_EQ(0u, maxClass);
  EXPECT_EQ(2u, values);
  // 9 comes from "value one", since the default value's empty name counts as 0.
  EXPECT_EQ(9u, maxName);
  EXPECT_EQ(17u, maxData);
  EXPECT_EQ(0u, security);
  // A last write time is filled in.
  EXPECT_NE(0u, written.dwHighDateTime);

  // Every output may be null.
  EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyA(main, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  // A class buffer without a size pointer is refused.
  EXPECT_EQ(ERROR_INVALID_PARAMETER,
            RegQueryInfoKeyA(main, className, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ERROR_INVALID_HANDLE,
            RegQueryInfoKeyA(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr));
}

TEST_F(RegistryFunctions, OffByOneStringNeedsATerminatorAsOnWindows) {
  GTEST_SKIP() << "Windows stores an ANSI string converted to UTF-16, so a REG_SZ of 10 "
                  "characters set without its terminator needs 11 bytes to read back (Wine "
                  "pins this). The store keeps the bytes as given: such a value reads back in "
                  "10 bytes, as StringsWithoutTerminatorComeBackAsStored shows.";
  // After GTEST_SKIP these statements do not run.
  ASSERT_EQ(ERROR_SUCCESS, set(main, "s", REG_SZ, "FullString"));
  BYTE buffer[10];
  DWORD size = sizeof buffer;
  EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueExA(main, "s", nullptr, nullptr, buffer, &size));
}

}  // namespace

// main lies two levels below its root; a key may lie 512 levels deep, as on Windows.
TEST_F(RegistryFunctions, KeysLieAtMost512LevelsBelowTheirRoot) {
  // Joins count copies of name with backslashes, with none leading or trailing; for example,
  // levels("k", 3) is "k\\k\\k".
  const auto levels = [](const char* name, int count) {
    std::string path;
    for (int i = 0; i < count; ++i) path += std::string(i ? "\\" : "") + name;
    return path;
  };
  // 510 levels below main puts deepest exactly at the 512-level limit.
  HKEY deepest = create(main, levels("k", 510).c_str());
  HKEY key = nullptr;
  // One level more is refused with ERROR_BADKEY.
  EXPECT_EQ(ERROR_BADKEY, RegCreateKeyExA(deepest, "below", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_READ, nullptr, &key, nullptr));
  // Opening what exists is no creation.
  EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(main, levels("k", 510).c_str(), 0, nullptr,
                                           REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key,
                                           nullptr));
  RegCloseKey(key);
  // A path that would go too deep creates nothing, not even the keys above the limit.
  EXPECT_EQ(ERROR_BADKEY,
            RegCreateKeyExA(main, levels("d", 511).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_READ, nullptr, &key, nullptr));
  // The refused 511-level path left not even its first component "d" behind.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(main, "d", 0, KEY_READ, &key));
  RegCloseKey(deepest);
}

TEST_F(RegistryFunctions, ValueDataIsAtMostOneMebibyte) {
  // 1 << 20 is 1048576 bytes, exactly the limit.
  const std::string limit(1 << 20, 'x');
  EXPECT_EQ(ERROR_SUCCESS, set(main, "big", REG_BINARY, limit));
  // One byte over is refused.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, set(main, "big", REG_BINARY, limit + "y"));
  DWORD size = 0;
  // The refused write left the stored size at 1048576.
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(main, "big", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(limit.size(), size) << "the value is as it was";
}

// A key's list of subkeys stays valid while keys change elsewhere, and is read again when
// its own subkeys change.
TEST_F(RegistryFunctions, EnumeratingWhileWritingElsewhereSeesItsOwnKeyChange) {
  HKEY listed = create(main, "Listed");
  HKEY other = create(main, "Other");
  // listed starts with subkeys "b" and "d".
  for (const char* name : {"b", "d"}) RegCloseKey(create(listed, name));
  char name[16];
  ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyA(listed, 0, name, sizeof name));
  std::vector<std::string> seen{name};
  for (DWORD i = 1; RegEnumKeyA(listed, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
    seen.push_back(name);
    // Creating keys under other between calls leaves listed's enumeration unchanged.
    RegCloseKey(create(other, ("x" + std::to_string(i)).c_str()));
    // A new key before the next index moves the rest up, as on Windows.
    if (i == 1) RegCloseKey(create(listed, "c"));
  }
  // At index 1 the loop reads "d", then "c" is added, giving b, c, d. Index 2 is then "d" again,
  // index 3 ends the loop, and "c" is never seen.
  EXPECT_EQ((std::vector<std::string>{"b", "d", "d"}), seen);
  EXPECT_EQ((std::vector<std::string>{"b", "c", "d"}), subkeys(listed));
  // "a" sorts before every other name, so it becomes index 0.
  RegCloseKey(create(listed, "a"));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d"}), subkeys(listed));
  RegCloseKey(other);
  RegCloseKey(listed);
}
