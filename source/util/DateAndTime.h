// The parts of a local date and time, and their two-digit texts, for dated names.
#pragma once

#include <ctime>
#include <string>

namespace util {

class DateAndTime {
 public:
  // The local time now. The clock is read once, so that the parts belong to one moment
  // (parts read one by one could mix two days at midnight).
  static DateAndTime now();
  explicit DateAndTime(const std::tm& local) : _local(local) {}

  int getYear() const;     // for example 2005
  int getMonth() const;    // 1 to 12
  int getDay() const;      // day of the month, 1 to 31
  int getHours() const;    // 0 to 23
  int getMinutes() const;  // 0 to 59
  int getSeconds() const;  // 0 to 59 (a leap second counts as 59)

  // "00" to "59" for 0 to 59; other numbers are an assertion failure and give their
  // decimal text.
  static std::string twoDigits(int number);

 private:
  std::tm _local;
};

}  // namespace util
