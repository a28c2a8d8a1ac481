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

// With Ctrl: the cursor keys, Ins, Del and the keypad's centre (5).
inline constexpr int kKeyCtrlLeft = -115;
inline constexpr int kKeyCtrlRight = -116;
inline constexpr int kKeyCtrlEnd = -117;
inline constexpr int kKeyCtrlPgDn = -118;
inline constexpr int kKeyCtrlHome = -119;
inline constexpr int kKeyCtrlPgUp = -132;
inline constexpr int kKeyCtrlUp = -141;
inline constexpr int kKeyCtrlCentre = -143;
inline constexpr int kKeyCtrlDown = -145;
inline constexpr int kKeyCtrlIns = -146;
inline constexpr int kKeyCtrlDel = -147;

// With Alt: the cursor keys, Ins and Del; letters give their scan code.
inline constexpr int kKeyAltHome = -151;
inline constexpr int kKeyAltUp = -152;
inline constexpr int kKeyAltPgUp = -153;
inline constexpr int kKeyAltLeft = -155;
inline constexpr int kKeyAltRight = -157;
inline constexpr int kKeyAltEnd = -159;
inline constexpr int kKeyAltDown = -160;
inline constexpr int kKeyAltPgDn = -161;
inline constexpr int kKeyAltIns = -162;
inline constexpr int kKeyAltDel = -163;
inline constexpr int kKeyAltR = -19;
inline constexpr int kKeyAltC = -46;

// The function keys with Shift, Ctrl and Alt: F1..F10 count down one a key
// from their F1 code, F11 and F12 from their F11 code (as F1..F10 and F11, F12).
inline constexpr int kKeyShiftF1 = -84;
inline constexpr int kKeyCtrlF1 = -94;
inline constexpr int kKeyAltF1 = -104;
inline constexpr int kKeyShiftF11 = -135;
inline constexpr int kKeyCtrlF11 = -137;
inline constexpr int kKeyAltF11 = -139;

inline constexpr int kClickLeft = 1000;
inline constexpr int kClickRight = 1001;
inline constexpr int kClickMiddle = 1002;
inline constexpr int kDoubleClick = 1003;

}  // namespace veltrano
