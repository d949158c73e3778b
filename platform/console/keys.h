// Names for every key code the program knows.
//
// A KeyCode is 1..255 for a key that gives a character (its code page 437 byte; the
// control keys give their control characters: Backspace 8, Tab 9, Enter 13, Escape 27),
// and the negative PC scan code for a key that gives none. The scan codes are what the
// PC BIOS reported for such keys, one code per key and modifier; the setup program was
// built around them, so the terminal back end turns every escape sequence into one.
#pragma once

#include "platform/console/console.h"

namespace platform::key {

// Keys that give a control character.
inline constexpr KeyCode kCtrlA = 1;  // Ctrl+A and Ctrl+B end an edit so that the next resumes it
inline constexpr KeyCode kCtrlB = 2;
inline constexpr KeyCode kCtrlC = 3;  // a plain key in raw mode
inline constexpr KeyCode kBackspace = 8;
inline constexpr KeyCode kTab = 9;
inline constexpr KeyCode kEnter = 13;
inline constexpr KeyCode kEscape = 27;

// Ctrl+2 / Ctrl+Space sends NUL, which is no character: the PC gives scan code 3.
inline constexpr KeyCode kCtrlAt = -3;
inline constexpr KeyCode kAltBackspace = -14;
inline constexpr KeyCode kShiftTab = -15;
inline constexpr KeyCode kAltEnter = -28;
inline constexpr KeyCode kAltTab = -165;

// The grey keys. Shift leaves them unchanged on the PC keyboard.
inline constexpr KeyCode kHome = -71;
inline constexpr KeyCode kUp = -72;
inline constexpr KeyCode kPgUp = -73;
inline constexpr KeyCode kLeft = -75;
inline constexpr KeyCode kRight = -77;
inline constexpr KeyCode kEnd = -79;
inline constexpr KeyCode kDown = -80;
inline constexpr KeyCode kPgDn = -81;
inline constexpr KeyCode kIns = -82;
inline constexpr KeyCode kDel = -83;

inline constexpr KeyCode kCtrlHome = -119;
inline constexpr KeyCode kCtrlUp = -141;
inline constexpr KeyCode kCtrlPgUp = -132;
inline constexpr KeyCode kCtrlLeft = -115;
inline constexpr KeyCode kCtrlRight = -116;
inline constexpr KeyCode kCtrlEnd = -117;
inline constexpr KeyCode kCtrlDown = -145;
inline constexpr KeyCode kCtrlPgDn = -118;
inline constexpr KeyCode kCtrlIns = -146;
inline constexpr KeyCode kCtrlDel = -147;

inline constexpr KeyCode kAltHome = -151;
inline constexpr KeyCode kAltUp = -152;
inline constexpr KeyCode kAltPgUp = -153;
inline constexpr KeyCode kAltLeft = -155;
inline constexpr KeyCode kAltRight = -157;
inline constexpr KeyCode kAltEnd = -159;
inline constexpr KeyCode kAltDown = -154;
inline constexpr KeyCode kAltPgDn = -161;
inline constexpr KeyCode kAltIns = -162;
inline constexpr KeyCode kAltDel = -163;

// Function keys.
inline constexpr KeyCode kF1 = -59;
inline constexpr KeyCode kF2 = -60;
inline constexpr KeyCode kF3 = -61;
inline constexpr KeyCode kF4 = -62;
inline constexpr KeyCode kF5 = -63;
inline constexpr KeyCode kF6 = -64;
inline constexpr KeyCode kF7 = -65;
inline constexpr KeyCode kF8 = -66;
inline constexpr KeyCode kF9 = -67;
inline constexpr KeyCode kF10 = -68;
inline constexpr KeyCode kF11 = -133;
inline constexpr KeyCode kF12 = -134;

inline constexpr KeyCode kShiftF1 = -84;
inline constexpr KeyCode kShiftF2 = -85;
inline constexpr KeyCode kShiftF3 = -86;
inline constexpr KeyCode kShiftF4 = -87;
inline constexpr KeyCode kShiftF5 = -88;
inline constexpr KeyCode kShiftF6 = -89;
inline constexpr KeyCode kShiftF7 = -90;
inline constexpr KeyCode kShiftF8 = -91;
inline constexpr KeyCode kShiftF9 = -92;
inline constexpr KeyCode kShiftF10 = -93;
inline constexpr KeyCode kShiftF11 = -135;
inline constexpr KeyCode kShiftF12 = -136;

inline constexpr KeyCode kCtrlF1 = -94;
inline constexpr KeyCode kCtrlF2 = -95;
inline constexpr KeyCode kCtrlF3 = -96;
inline constexpr KeyCode kCtrlF4 = -97;
inline constexpr KeyCode kCtrlF5 = -98;
inline constexpr KeyCode kCtrlF6 = -99;
inline constexpr KeyCode kCtrlF7 = -100;
inline constexpr KeyCode kCtrlF8 = -101;
inline constexpr KeyCode kCtrlF9 = -102;
inline constexpr KeyCode kCtrlF10 = -103;
inline constexpr KeyCode kCtrlF11 = -137;
inline constexpr KeyCode kCtrlF12 = -138;

inline constexpr KeyCode kAltF1 = -104;
inline constexpr KeyCode kAltF2 = -105;
inline constexpr KeyCode kAltF3 = -106;
inline constexpr KeyCode kAltF4 = -107;
inline constexpr KeyCode kAltF5 = -108;
inline constexpr KeyCode kAltF6 = -109;
inline constexpr KeyCode kAltF7 = -110;
inline constexpr KeyCode kAltF8 = -111;
inline constexpr KeyCode kAltF9 = -112;
inline constexpr KeyCode kAltF10 = -113;
inline constexpr KeyCode kAltF11 = -139;
inline constexpr KeyCode kAltF12 = -140;

// Alt with a letter: the scan code of the letter's key, so in keyboard order.
inline constexpr KeyCode kAltQ = -16;
inline constexpr KeyCode kAltW = -17;
inline constexpr KeyCode kAltE = -18;
inline constexpr KeyCode kAltR = -19;
inline constexpr KeyCode kAltT = -20;
inline constexpr KeyCode kAltY = -21;
inline constexpr KeyCode kAltU = -22;
inline constexpr KeyCode kAltI = -23;
inline constexpr KeyCode kAltO = -24;
inline constexpr KeyCode kAltP = -25;
inline constexpr KeyCode kAltA = -30;
inline constexpr KeyCode kAltS = -31;
inline constexpr KeyCode kAltD = -32;
inline constexpr KeyCode kAltF = -33;
inline constexpr KeyCode kAltG = -34;
inline constexpr KeyCode kAltH = -35;
inline constexpr KeyCode kAltJ = -36;
inline constexpr KeyCode kAltK = -37;
inline constexpr KeyCode kAltL = -38;
inline constexpr KeyCode kAltZ = -44;
inline constexpr KeyCode kAltX = -45;
inline constexpr KeyCode kAltC = -46;
inline constexpr KeyCode kAltV = -47;
inline constexpr KeyCode kAltB = -48;
inline constexpr KeyCode kAltN = -49;
inline constexpr KeyCode kAltM = -50;

// Alt with the top row: codes of their own, as the PC BIOS gives them.
inline constexpr KeyCode kAlt1 = -120;
inline constexpr KeyCode kAlt2 = -121;
inline constexpr KeyCode kAlt3 = -122;
inline constexpr KeyCode kAlt4 = -123;
inline constexpr KeyCode kAlt5 = -124;
inline constexpr KeyCode kAlt6 = -125;
inline constexpr KeyCode kAlt7 = -126;
inline constexpr KeyCode kAlt8 = -127;
inline constexpr KeyCode kAlt9 = -128;
inline constexpr KeyCode kAlt0 = -129;
inline constexpr KeyCode kAltMinus = -130;
inline constexpr KeyCode kAltEquals = -131;

// Alt with punctuation: the scan code of the key.
inline constexpr KeyCode kAltLeftBracket = -26;
inline constexpr KeyCode kAltRightBracket = -27;
inline constexpr KeyCode kAltSemicolon = -39;
inline constexpr KeyCode kAltQuote = -40;
inline constexpr KeyCode kAltBackquote = -41;
inline constexpr KeyCode kAltBackslash = -43;
inline constexpr KeyCode kAltComma = -51;
inline constexpr KeyCode kAltPeriod = -52;
inline constexpr KeyCode kAltSlash = -53;

// The lowest code any key gives.
inline constexpr KeyCode kLowest = kAltTab;

// Alt with the key that types this character (letters in lower case): what the terminal's
// ESC + character and the Windows console's Alt+key both mean. 0 when no PC key gives it.
struct AltKey {
  char ch;
  KeyCode key;
};

inline constexpr AltKey kAltKeys[] = {
    {'q', kAltQ}, {'w', kAltW}, {'e', kAltE}, {'r', kAltR}, {'t', kAltT},
    {'y', kAltY}, {'u', kAltU}, {'i', kAltI}, {'o', kAltO}, {'p', kAltP},
    {'a', kAltA}, {'s', kAltS}, {'d', kAltD}, {'f', kAltF}, {'g', kAltG},
    {'h', kAltH}, {'j', kAltJ}, {'k', kAltK}, {'l', kAltL}, {'z', kAltZ},
    {'x', kAltX}, {'c', kAltC}, {'v', kAltV}, {'b', kAltB}, {'n', kAltN},
    {'m', kAltM}, {'1', kAlt1}, {'2', kAlt2}, {'3', kAlt3}, {'4', kAlt4},
    {'5', kAlt5}, {'6', kAlt6}, {'7', kAlt7}, {'8', kAlt8}, {'9', kAlt9},
    {'0', kAlt0}, {'-', kAltMinus}, {'=', kAltEquals},
    {'[', kAltLeftBracket}, {']', kAltRightBracket}, {';', kAltSemicolon},
    {'\'', kAltQuote}, {'`', kAltBackquote}, {'\\', kAltBackslash},
    {',', kAltComma}, {'.', kAltPeriod}, {'/', kAltSlash},
};

constexpr KeyCode AltKeyOf(char ch) {
  for (const AltKey& k : kAltKeys)
    if (k.ch == ch) return k.key;
  return 0;
}

}  // namespace platform::key
