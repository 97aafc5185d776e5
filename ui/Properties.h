// The dynamic properties through which a form file or a window tells the shared code what it
// wants. The form files spell the same names.
#pragma once

namespace prop {

// The help context number of a window or a control (F1, the help buttons).
inline constexpr char HelpContext[] = "helpContext";
// Whether F1 in the window shows its topic as a pop-up.
inline constexpr char HelpPopup[] = "helpPopup";
// The face of a control, as look::font reads it ("narrow 11 bold").
inline constexpr char Face[] = "face";
// The picture a label shows, as look::picture names it.
inline constexpr char Picture[] = "picture";

} // namespace prop
