// Writing ".reg" files.
#pragma once

#include <iosfwd>
#include <string>

#include "windows/registry/RegFile.h"

namespace windows::registry {

// Writes a file in "Windows Registry Editor Version 5.00" format, UTF-16LE with its
// byte-order mark and CR LF line ends, as the system's editor writes it: quoted strings
// where the data is a plain terminated string, dword: for four-byte DWORDs, hex
// otherwise. A line break in a value name is written \r or \n, which the reader reads
// back. The text goes to the stream as it is made, a few kilobytes at a time.
class RegFileWriter {
 public:
  // Writes the byte-order mark and the header line.
  explicit RegFileWriter(std::ostream& out);
  // Throws RegFileException for a key name that is not UTF-8 or holds a line break.
  void key(HKEY root, const std::string& path, bool remove = false);
  // A value of the last key. Throws RegFileException for a name or string that is not
  // UTF-8.
  void value(const RegistryValue& value, bool remove = false);
  // Writes what is left; the stream's state then tells whether all was written.
  void finish();

 private:
  void flush();
  void appendHexValue(std::string& line, const RegistryValue& value);

  std::ostream& _out;
  std::string _text;  // UTF-8, whole lines, not yet written
  std::string _key;
  bool _firstKey = true;
};

// The whole file for file, as RegFileWriter writes it.
std::string formatRegFile(const RegFile& file);

}  // namespace windows::registry
