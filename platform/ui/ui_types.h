// Basic types of the window layer: colours, fonts, modal results, keys, events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

class TObject {
 public:
  virtual ~TObject() = default;
};

// Colours as 0x00BBGGRR like the platform; the system colours are symbolic values that
// the front end resolves (0x80000000 | index).
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clInfoBk = 0xE1FFFF;
inline constexpr TColor clSystemColor = 0x80000000;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnText = clSystemColor | 18;
// The RGB value a colour stands for on a classic desktop (system colours resolved).
TColor ColorToRGB(TColor color);

struct TFont {
  std::string Name = "MS Sans Serif";
  int Size = 8;  // points
  TColor Color = clWindowText;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool operator==(const TFont&) const = default;
};

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter };
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
// How a container places the children that are not aligned: below each other, side by
// side, or in the grid cells that the children name.
enum TLayoutKind { lkColumn, lkRow, lkGrid };

// Virtual key codes the layer knows by name.
inline constexpr std::uint16_t VK_BACK = 0x08;
inline constexpr std::uint16_t VK_TAB = 0x09;
inline constexpr std::uint16_t VK_RETURN = 0x0D;
inline constexpr std::uint16_t VK_ESCAPE = 0x1B;
inline constexpr std::uint16_t VK_SPACE = 0x20;
inline constexpr std::uint16_t VK_PRIOR = 0x21;
inline constexpr std::uint16_t VK_NEXT = 0x22;
inline constexpr std::uint16_t VK_END = 0x23;
inline constexpr std::uint16_t VK_HOME = 0x24;
inline constexpr std::uint16_t VK_LEFT = 0x25;
inline constexpr std::uint16_t VK_UP = 0x26;
inline constexpr std::uint16_t VK_RIGHT = 0x27;
inline constexpr std::uint16_t VK_DOWN = 0x28;
inline constexpr std::uint16_t VK_DELETE = 0x2E;
inline constexpr std::uint16_t VK_F1 = 0x70;
// A typed character that has no key code of its own (punctuation, umlauts).
inline constexpr std::uint16_t VK_PACKET = 0xE7;
// The key code of a typed character: its capital for a letter, itself for a digit or a blank,
// VK_PACKET otherwise.
constexpr std::uint16_t KeyOfChar(char32_t ch) {
  if (ch >= U'a' && ch <= U'z') return static_cast<std::uint16_t>(ch - U'a' + U'A');
  if ((ch >= U'A' && ch <= U'Z') || (ch >= U'0' && ch <= U'9') || ch == U' ') return static_cast<std::uint16_t>(ch);
  return VK_PACKET;
}

struct TShiftState {
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
};

using TNotifyEvent = std::function<void(TObject& Sender)>;
// Key holds a character; setting it to 0 swallows the key.
using TKeyPressEvent = std::function<void(TObject& Sender, char32_t& Key)>;
using TKeyEvent = std::function<void(TObject& Sender, std::uint16_t& Key, TShiftState Shift)>;
using TCloseEvent = std::function<void(TObject& Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject& Sender, bool& CanClose)>;
using TSelectCellEvent = std::function<void(TObject& Sender, int ACol, int ARow, bool& CanSelect)>;

}  // namespace ui
