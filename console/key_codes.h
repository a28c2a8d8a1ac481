// The program's key codes: character codes for ordinary keys, minus the scan
// code for extended keys, 1000.. for mouse presses.
#pragma once

namespace veltrano {

inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEsc = 27;

inline constexpr int kKeyF1 = -59;
inline constexpr int kKeyF2 = -60;
inline constexpr int kKeyF3 = -61;
inline constexpr int kKeyF4 = -62;
inline constexpr int kKeyF5 = -63;
inline constexpr int kKeyF6 = -64;
inline constexpr int kKeyF7 = -65;
inline constexpr int kKeyF8 = -66;
inline constexpr int kKeyF9 = -67;
inline constexpr int kKeyF10 = -68;
inline constexpr int kKeyHome = -71;
inline constexpr int kKeyUp = -72;
inline constexpr int kKeyPgUp = -73;
inline constexpr int kKeyLeft = -75;
inline constexpr int kKeyRight = -77;
inline constexpr int kKeyEnd = -79;
inline constexpr int kKeyDown = -80;
inline constexpr int kKeyPgDn = -81;
inline constexpr int kKeyIns = -82;
inline constexpr int kKeyDel = -83;
inline constexpr int kKeyF11 = -133;
inline constexpr int kKeyF12 = -134;
inline constexpr int kKeyShiftTab = -15;
inline constexpr int kKeyCtrlLeft = -115;
inline constexpr int kKeyCtrlRight = -116;
inline constexpr int kKeyCtrlEnd = -117;
inline constexpr int kKeyCtrlPgDn = -118;
inline constexpr int kKeyCtrlHome = -119;
inline constexpr int kKeyCtrlPgUp = -132;
inline constexpr int kKeyAltC = -46;
inline constexpr int kKeyAltR = -19;

inline constexpr int kClickLeft = 1000;
inline constexpr int kClickRight = 1001;
inline constexpr int kClickMiddle = 1002;
inline constexpr int kDoubleClick = 1003;

}  // namespace veltrano
