#pragma once
// What one text classic's reader differs in from the others: its layout,
// its entry list, the rules that turn an entry into resource ids, its
// translation and pinyin controls, and the positions that are its own.
// A classic states its profile with designated initializers; every field
// has a default, so a profile names only what it uses.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

// How the id of a resource follows from the entry at position p.
struct IdRule {
  enum Source {
    List1,     // the List1 value at p
    List2,     // the List2 value at p
    List3,     // the List3 value at p (the picture id of a two-field index)
    Position,  // p itself
    Fixed,     // no entry: the offset alone
  };
  Source source = Fixed;
  int offset = 0;  // added to the value
};

// Lefts of the button row of the paged layouts (twips, all at top 8400).
// On the paged layout with visible list Command10 takes the place of the
// directory pair and Command6 is the resume button beside it.
struct ButtonRow {
  int command6 = 0;   // translation
  int command1 = 0;   // "首  页"
  int command2 = 0;   // "上一页"
  int command3 = 0;   // "下一页"
  int command4 = 0;   // "尾  页"
  int command8 = 0;   // "目  录" / "隐藏目录" (Command9)
  int command10 = 0;  // "暂  停" / "播  放" (Command7, or Command6)
  int command5 = 0;   // "返  回"
};

struct ClassicProfile {
  enum class Layout {
    List,           // entry list at the right, greeting, pause label
    Paged,          // page buttons, hidden directory
    PagedWithList,  // page buttons beside an always visible entry list
  };
  enum class Index {
    ThreeField,  // picture id, audio id, title: List1, List2, List3
    TwoField,    // picture id, audio id: List3, List2; no List1
    Fixed,       // the entries stored with the window; no index
  };
  enum class Translation {
    None,
    Label,   // Label2 "译文详解" of the list layout
    Button,  // Command6 of the paged layout
  };

  const char* name = "";  // deliverable name; the window is "J" + name
  Layout layout = Layout::List;
  Index index = Index::ThreeField;
  QStringList fixedEntries{};  // the entries of a fixed entry list

  IdRule picture{};        // page picture "CUSTOM", read as a 32-bit integer
  IdRule audio{};          // recitation "CUSTOM", read as a 16-bit integer
  bool tooltip = false;    // List3's tooltip becomes the selected entry's text

  Translation translation = Translation::None;
  QString translationCaption{};  // caption of the translation button
  IdRule page{};                 // translation page "YW", 16-bit
  bool pinyin = false;           // Label2 "拼音版": text "CUSTOM" 161 + p

  // Positions and sizes, twips within the panel.
  QRect pic1{};                  // page picture box
  bool pic1AutoSize = true;      // takes the picture's size
  QRect list3{};                 // entry list or directory
  QPoint photo{};                // Picture1, where there is a greeting
  QPoint welcome{}, childName{}, tail{};  // greeting labels, left to right
  QPoint pause{};                // Label7 (list layout)
  QPoint image4{}, label1{};     // continuous-play switch and its state
  ButtonRow buttons{};           // paged layouts
};

// Builds the reader window of `profile` and shows it modally; returns when
// the window has unloaded.
void ShowReaderWindow(const ClassicProfile& profile);

// Pictures stored with every reader window ("FORM" resources).
constexpr int kFormPanel = 1;      // 800 x 600 panel background
constexpr int kFormPhoto = 2;      // default portrait, 100 x 80
constexpr int kFormHand = 3;       // hand cursor
constexpr int kFormSwitch = 4;     // continuous-play switch icon
constexpr int kFormIcon = 5;       // window icon
