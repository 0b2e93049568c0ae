// The exception tree: every class sits under its base, and a message survives catching
// by any base.
#include <gtest/gtest.h>

#include <type_traits>

#include "compression/CompressionException.h"
#include "cpp/com/dravix/products/vestrel/VestrelEngineExceptions.h"
#include "encryption/pki/SignatureException.h"
#include "exceptions/GeneralExceptions.h"
#include "io/file/FileExceptions.h"
#include "util/StringHelperException.h"
#include "util/parser/CommandLineConverterException.h"
#include "util/tinyconfig/TinyConfigException.h"
#include "windows/com/ComInitializerException.h"
#include "windows/com/xml/XMLException.h"
#include "windows/file/WindowsFileExceptions.h"
#include "windows/graphics/IconHolderException.h"
#include "windows/info/GetFolderPathException.h"
#include "windows/internet/InternetSessionExceptions.h"
#include "windows/registry/RegistryExceptions.h"

namespace {

template <class Derived, class Base>
constexpr bool isUnder() {
  return std::is_base_of_v<Base, Derived> && !std::is_same_v<Base, Derived>;
}

using exceptions::Exception;
using exceptions::IllegalArgumentException;
using exceptions::RuntimeException;

static_assert(std::is_abstract_v<Exception>);
static_assert(isUnder<RuntimeException, Exception>());
static_assert(isUnder<IllegalArgumentException, RuntimeException>());
static_assert(isUnder<exceptions::NumberFormatException, Exception>());
static_assert(!std::is_base_of_v<RuntimeException, exceptions::NumberFormatException>);
static_assert(isUnder<exceptions::UnexpectedException, Exception>());
static_assert(isUnder<util::parser::CommandLineConverterException, IllegalArgumentException>());
static_assert(isUnder<util::tinyconfig::TinyConfigException, Exception>());
static_assert(isUnder<util::StringHelperException, Exception>());
static_assert(isUnder<io::file::CouldNotLoadFileException, io::IOException>());
static_assert(isUnder<io::file::CouldNotSaveFileException, io::IOException>());
static_assert(isUnder<io::file::IStreamException, io::IOException>());
static_assert(isUnder<windows::file::WindowsFileException, io::IOException>());
static_assert(isUnder<windows::file::ModuleException, windows::file::WindowsFileException>());
static_assert(isUnder<windows::file::CouldNotCreateDirectoryException, io::IOException>());
static_assert(isUnder<windows::file::CouldNotGetSystemDirectoryException,
                            windows::file::WindowsFileException>());
static_assert(isUnder<windows::file::CouldNotGetWindowsDirectoryException,
                            windows::file::WindowsFileException>());
static_assert(!std::is_base_of_v<io::IOException, windows::file::CurrentDirectoryException>);
static_assert(isUnder<windows::file::SetCurrentDirectoryException,
                            windows::file::CurrentDirectoryException>());
static_assert(isUnder<windows::file::GetCurrentDirectoryException,
                            windows::file::CurrentDirectoryException>());
static_assert(isUnder<windows::info::GetFolderPathException, Exception>());
static_assert(isUnder<windows::registry::RegistryAccessDeniedException,
                            windows::registry::RegistryException>());
static_assert(isUnder<windows::registry::RegistryKeyNotFoundException,
                            windows::registry::RegistryException>());
static_assert(isUnder<windows::registry::RegistryValueNotFoundException,
                            windows::registry::RegistryException>());
static_assert(isUnder<windows::registry::RegistryUnexpectedTypeException,
                            windows::registry::RegistryException>());
static_assert(isUnder<windows::registry::RegistryExpandException,
                            windows::registry::RegistryException>());
static_assert(isUnder<windows::com::ComInitializerException, Exception>());
static_assert(isUnder<windows::com::xml::XMLException, Exception>());
static_assert(isUnder<windows::internet::CancelledException,
                            windows::internet::InternetSessionException>());
static_assert(isUnder<compression::CompressionException, Exception>());
static_assert(isUnder<encryption::pki::SignatureException, Exception>());
static_assert(isUnder<windows::graphics::IconHolderException, Exception>());
static_assert(isUnder<com::dravix::products::vestrel::VestrelUpdateException,
                            com::dravix::products::vestrel::VestrelEngineException>());

template <class Thrown, class Caught>
std::string catchAs(const std::string& message) {
  try {
    throw Thrown(message);
  } catch (const Caught& e) {
    return e.getMessage();
  }
  return "not caught";
}

TEST(ExceptionTree, RegistryKeyNotFoundKeepsItsMessageThroughEveryBase) {
  using windows::registry::RegistryKeyNotFoundException;
  const std::string message = "Could not open the key\nline two";
  EXPECT_EQ(message, (catchAs<RegistryKeyNotFoundException, RegistryKeyNotFoundException>(message)));
  EXPECT_EQ(message,
            (catchAs<RegistryKeyNotFoundException, windows::registry::RegistryException>(message)));
  EXPECT_EQ(message, (catchAs<RegistryKeyNotFoundException, Exception>(message)));
}

TEST(ExceptionTree, CommandLineConverterIsAnIllegalArgument) {
  using util::parser::CommandLineConverterException;
  EXPECT_EQ("bad", (catchAs<CommandLineConverterException, IllegalArgumentException>("bad")));
  EXPECT_EQ("bad", (catchAs<CommandLineConverterException, RuntimeException>("bad")));
  EXPECT_EQ("bad", (catchAs<CommandLineConverterException, Exception>("bad")));
}

TEST(ExceptionTree, CopiesKeepTheMessage) {
  const io::file::IStreamException original(std::string("with\0nul", 8));
  const io::file::IStreamException copy = original;
  EXPECT_EQ(original.getMessage(), copy.getMessage());
  EXPECT_EQ(8u, copy.getMessage().size());
}

}  // namespace
