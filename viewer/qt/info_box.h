// ShowModelInfo's box: an information message box without an owner, so that
// it returns at once and the main window stays usable.
#pragma once

#include <QString>
#include <string>

class QMessageBox;

namespace viewer_qt {

inline constexpr const char* kInfoBoxName = "modelInfo";

// The tab-separated lines as a table of two columns, labels and values, the
// way expanded tabs line them up; an empty line stays empty.
QString two_columns(const std::string& text);

// Shown and deleted when closed. The text as given is the box's "plainText"
// property (what Ctrl+C copies).
QMessageBox* show_info_box(const std::string& title, const std::string& text);

} // namespace viewer_qt
