#pragma once
// What one text classic's reader differs in from the others.
#include <QRect>
#include <QStringList>

struct ClassicProfile {
  enum class Index { ThreeField, TwoField, Fixed };

  const char* name;          // deliverable name; the window is "J" + name
  Index index;
  QStringList fixedEntries;  // the entries of a fixed entry list
  QRect pic1;                // page picture box, twips within the panel
  bool pic1AutoSize;
  QPoint picture1;           // photo box
  QPoint list3;              // entry list
  QPoint label4, label3, label5;  // greeting: "欢迎", name, "小朋友"
  bool translation;          // Label2 "译文详解"
  QPoint label7;             // pause label
  int pictureOffset;         // added to a picture id taken from a list
};

// Pictures stored with every reader window ("FORM" resources).
constexpr int kFormPanel = 1;      // 800 x 600 panel background
constexpr int kFormPhoto = 2;      // default portrait, 100 x 80
constexpr int kFormHand = 3;       // hand cursor
constexpr int kFormSwitch = 4;     // continuous-play switch icon
constexpr int kFormIcon = 5;       // window icon
