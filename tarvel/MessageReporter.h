// Message boxes under one title: the error box of a failed start and the dialog's reports.
#pragma once

#include <string>

namespace tarvel {

// How a back end shows a message box; the window back end shows a real one.
class MessageBoxes {
 public:
  enum Icon { ICON_ERROR, ICON_INFORMATION };
  virtual ~MessageBoxes() = default;
  // Shows text in a box titled title, in the foreground and without an owner window;
  // returns when the user has dismissed it.
  void show(const std::string& title, const std::string& text, Icon icon) { show_impl(title, text, icon); }

 protected:
  virtual void show_impl(const std::string& title, const std::string& text, Icon icon) = 0;
};

// Where there is no display: the box's title and text on standard error.
class StandardErrorMessageBoxes : public MessageBoxes {
 protected:
  void show_impl(const std::string& title, const std::string& text, Icon icon) override;
};

class MessageReporter {
 public:
  // boxes: the back end's message boxes (not owned).
  MessageReporter(std::string title, MessageBoxes& boxes) : _title(std::move(title)), _boxes(&boxes) {}
  // Title + " Error", error icon.
  void showError(const std::string& message) const;
  // Title + " Success", information icon.
  void showSuccess(const std::string& message) const;
  // Title + " Information", information icon.
  void showInformation(const std::string& message) const;
  void setTitle(const std::string& title) { _title = title; }
  const std::string& getTitle() const { return _title; }

 private:
  std::string _title;
  MessageBoxes* _boxes;
};

}  // namespace tarvel
