/*
 * Builds the version and help texts as strings and leaves it to the caller to print them.
 */
#include "core/usage.h"

namespace viewer {

std::string_view version() {
    // The returned view owns no characters, so the text behind KELVRA_VERSION has to outlive every
    // use of it.
    return KELVRA_VERSION;
}

std::string usage(std::string_view program) {
    std::string text = "Usage: ";
    text += program;
    text += " [--clear] [MODEL]\n";
    // A raw string: line breaks, indentation and the quotes around \clear come out exactly as
    // typed, so its lines start at column 0.
    text += R"(Shows an STL model, ASCII or binary, to turn with the mouse, zoom with the wheel
and colour by height.

  MODEL      the STL file to open (.stl, .stla or .stlb); without one the
             viewer shows the model it showed when it was last closed
  --clear    start from the default settings: the settings file is deleted
             at start and written afresh at close ("\clear" does the same)
  --help     show this text and exit
  --version  show the version and exit

The toolkit's own options (-platform, -display, ...) are taken too.

Files: $XDG_CONFIG_HOME/kelvra/kelvra.ini (~/.config/kelvra/) holds the
settings, $XDG_DATA_HOME/kelvra/ (~/.local/share/kelvra/) the folders
stl_models/ and bgimages/.

Exit status: 0 once the window is closed; not 0 when no display can be opened.
)";
    return text;
}

} // namespace viewer
