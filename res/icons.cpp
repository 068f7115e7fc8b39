// The project's own pictures, as XPM arrays: the application icon (a baby's face), the row icons
// of the history lists (a bottle, a drop, a pile) and the toolbar strip of six 16 x 16 images.
// Each 32 x 32 picture uses at most 16 colours, as the history's image list expects.
#include "res/resources.h"

namespace tovikka {
namespace {

// clang-format off
const char* const kAppIconXpm[] = {
    "32 32 8 1",
    "# c #202020",
    ". c None",
    "B c #2F7FD0",
    "O c #5E3416",
    "b c #9FD4F5",
    "p c #F4A3B4",
    "r c #D83030",
    "s c #F6D2B0",
    "................................",
    "................................",
    "..................O.............",
    "...........#####OOO##...........",
    ".........##ssssOOOsss##.........",
    "........#sssssssOOsssss#........",
    "......##ssssssssssssssss##......",
    ".....#ssssssssssssssssssss#.....",
    ".....#ssssssssssssssssssss#.....",
    "....#ssssssssssssssssssssss#....",
    "...#ssssssssssssssssssssssss#...",
    "...#ssssssssssssssssssssssss#...",
    "..#ssssssssssssssssssssssssss#..",
    "..#sssssss##ssssssss##sssssss#..",
    "..#ssssss####ssssss####ssssss#..",
    "..#ssssss####ssssss####ssssss#..",
    "..#sssssss##ssssssss##sssssss#..",
    "..#ssssssssssssssssssssssssss#..",
    "..#ssssssssssssssssssssssssss#..",
    "..#ssssppssssssssssssssppssss#..",
    "..#sssppppssssssssssssppppsss#..",
    "..#sssppppssssssssssssppppsss#..",
    "...#sssppsssrsssssssrssppsss#...",
    "...#sssssssssrsssssrssssssss#...",
    "....#sssssssssrrrrrssssssss#....",
    ".....#ssssssssBBBBssssssss#.....",
    ".....#sssssssbbbbbbsssssss#.....",
    "......##sssssBBBBBBsssss##......",
    "........#sssssBBBBsssss#........",
    ".........##ssssssssss##.........",
    "...........##########...........",
    "................................"
};

// The first string gives width, height, number of colours and characters per pixel. Here "32 32 7
// 1" is followed by 7 colour lines and 32 rows of 32 characters, 40 strings in all. The colour
// None counts as one of the 7 and leaves the pixel transparent. When a colour is added, the 7 must
// go up too, or a reader takes the last colour line for the first row of pixels. The bottle uses
// the full height, with no empty row above or below it.
const char* const kFeedIconXpm[] = {
    "32 32 7 1",
    "# c #202020",
    ". c None",
    "B c #2F7FD0",
    "G c #707070",
    "m c #FFF6DC",
    "p c #F4A3B4",
    "w c #FFFFFF",
    "...............##...............",
    "..............#pp#..............",
    ".............#pppp#.............",
    "............#pppppp#............",
    "............#pppppp#............",
    "............#pppppp#............",
    "............#pppppp#............",
    ".............#pppp#.............",
    "..........####pppp####..........",
    ".........#BBBBBBBBBBBB#.........",
    ".........#BBBBBBBBBBBB#.........",
    ".........#BBBBBBBBBBBB#.........",
    ".........#BBBBBBBBBBBB#.........",
    "..........#wwwwwwwwww#..........",
    ".........#wwwwwwwwwww#..........",
    ".........#wwwwwwwwwwww#.........",
    ".........#wwwwwwwwwwww#.........",
    ".........#wwwwwwwwGGGG#.........",
    ".........#wwwwwwwwwwww#.........",
    ".........#wmmmmmmmmmmm#.........",
    ".........#wmmmmmmmmmmm#.........",
    ".........#wmmmmmmmGGGG#.........",
    ".........#wmmmmmmmmmmm#.........",
    ".........#wmmmmmmmmmmm#.........",
    ".........#wmmmmmmmmmmm#.........",
    ".........#wmmmmmmmGGGG#.........",
    ".........#wmmmmmmmmmmm#.........",
    ".........#wmmmmmmmmmmm#.........",
    ".........#wmmmmmmmmmmm#.........",
    ".........#wmmmmmmmmmmm#.........",
    "..........#wwwwwwwww##..........",
    "...........#########............"
};

// The symbols are case-sensitive: B is the dark blue outline and b the light blue filling, with w
// for the highlight. With None that makes 4 colours, so the array holds 1 + 4 + 32 = 37 strings. A
// letter used in several arrays of this file stands for the same colour in each, but every array
// has its own colour table, so a new shade of blue has to be entered in each table that uses it.
const char* const kPeeIconXpm[] = {
    "32 32 4 1",
    ". c None",
    "B c #2F7FD0",
    "b c #9FD4F5",
    "w c #FFFFFF",
    "................................",
    "...............BB...............",
    "..............BbbB..............",
    "..............BbbB..............",
    ".............BbbbbB.............",
    ".............BbbbbB.............",
    "............BbbbbbbB............",
    "............BbbbbbbB............",
    "...........BbbbbbbbbB...........",
    "...........BbbbbbbbbB...........",
    "..........BbbbbbbbbbbB..........",
    "..........BbbbbbbbbbbB..........",
    ".........BbbbbbbbbbbbbB.........",
    ".........BbbbbbbbbbbbbB.........",
    "........BbbbbbbbbbbbbbbB........",
    "........BbbbbbbbbbbbbbbB........",
    ".......BbbbbbbbbbbbbbbbbB.......",
    ".......BbbbbwbbbbbbbbbbbB.......",
    "......BbbbbwwwbbbbbbbbbbbB......",
    "......BbbbbwwwbbbbbbbbbbbB......",
    "......BbbbbwwwbbbbbbbbbbbB......",
    "......BbbbbwwwbbbbbbbbbbbB......",
    "......BbbbbwwwbbbbbbbbbbbB......",
    "......BbbbbwwwbbbbbbbbbbbB......",
    ".......BbbbbwbbbbbbbbbbbB.......",
    ".......BbbbbbbbbbbbbbbbbB.......",
    "........BbbbbbbbbbbbbbbB........",
    ".........BbbbbbbbbbbbbB.........",
    "..........BbbbbbbbbbbB..........",
    "...........BBbbbbbbBB...........",
    ".............BBBBBB.............",
    "................................"
};

// O draws both the outline and the curls inside the shape, and o fills it, so changing O alters
// both. The 3 colours include None, giving 1 + 3 + 32 = 36 strings. The first four rows are empty
// while the last one is painted, so the pile stands on the bottom edge of its square.
const char* const kPoopIconXpm[] = {
    "32 32 3 1",
    ". c None",
    "O c #5E3416",
    "o c #9A5B2E",
    "................................",
    "................................",
    "................................",
    "................................",
    "..............OO................",
    ".............OooO...............",
    ".............OoooO..............",
    "............OoooooO.............",
    "............OooooooO............",
    "...........OoooooooOO...........",
    "..........OooooooooooO..........",
    ".........OooooooooooooO.........",
    ".........OoooOOoooooooO.........",
    ".........OoooooOooooooO.........",
    ".........OooooooOOooooO.........",
    "........OOooooooooooooOO........",
    ".......OooooooooooooooooO.......",
    "......OooooooooooooooooooO......",
    "......OooooOOooooooooooooO......",
    "......OooooooOoooooooooooO......",
    "......OoooooooOOoooooooooO......",
    ".......OooooooooooooooooO.......",
    ".....OOooooooooooooooooooOO.....",
    "....OooooooooooooooooooooooO....",
    "...OooooooooooooooooooooooooO...",
    "..OoooooOOoooooooooooooOOooooO..",
    "..OoooooooOOOoooooooOOOooooooO..",
    "...OoooooooooOOoooOOooooooooO...",
    "....OooooooooooooooooooooooO....",
    ".....OOooooooooooooooooooOO.....",
    ".......OOOooooooooooooOOO.......",
    "..........OOOOOOOOOOOO.........."
};

// One picture 96 pixels wide holds all six images side by side, so image n, counted from 0, covers
// columns 16n to 16n + 15. The calendar is image 4 and lies in columns 64 to 79. A drawing that
// crosses such a border would show up in its neighbour's button. The images follow the order of
// the ids in MainToolbar; adding or moving a button there means changing this strip as well, and a
// seventh image would raise the width in the first string to 112.
const char* const kToolbarXpm[] = {
    "96 16 13 1",
    "# c #202020",
    ". c None",
    "B c #2F7FD0",
    "G c #707070",
    "O c #5E3416",
    "b c #9FD4F5",
    "g c #C8C8C8",
    "k c #3FA34D",
    "m c #FFF6DC",
    "o c #9A5B2E",
    "p c #F4A3B4",
    "r c #D83030",
    "w c #FFFFFF",
    ".......##..............B........................................................................",
    "......#pp#............BbB..............O.........#wwwwwwwwwwwww.....#......#....................",
    ".....#pppp#...........BbbB............OoO........#wwwwwwwwwwwww..rrr#rrrrrr#rrr.................",
    ".....##pp##..........BbbbB............OooO.......#wwwwwwwwww#ww..rrrrrrrrrrrrrr.................",
    "....#BBBBBB#.........BbbbbB..........OooooO......#ggggggggggrgg..rrrrrrrrrrrrrr.......BBBBBB....",
    "....#BBBBBB#........BbbbbbB.........OooooooO.....#wwwwwwwwwrwww..GGGGGGGGGGGGGG......BBBBBBBB...",
    "....#wwwww#.........BbbbbbbB........OooooooO.....#wwww#wwwrwwww..GwwwGwwwGwwwwG.....BBBB..BBBB..",
    "....#wwwwww#.......BbbbbbbbB........OooooooO.....#wwwrwrwwrwwww..GwwwGwwwGwwwwG....BBB......BBB.",
    "....#wwwwww#.......BbbbbbbbbB......OooooooooO....#gggrggrgrgggg..GGGGGGGGGGGGGG....BB........BB.",
    "....#mmmmmm#.......BbbbbbbbbB.....OooooooooooO...#wwrwwww#wwwww..GwwwGwwwGkkkwG...BBB........BBB",
    "....#mmmmmm#......BbbwbbbbbbbB.....OooooooooO....#wwrwwwwwwwwww..GwwwGwwwGkkkwG..BBBBB.......BBB",
    "....#mmmmmm#.......BbwbbbbbbB.....OooooooooooO...#g#ggggggggggg..GGGGGGGGGGGGGG..BBBB........BBB",
    "....#mmmmmm#.......BbbbbbbbbB....OooooooooooooO..#wwwwwwwwwwwww..GwwwGwwwGwwwwG...BBB........BB.",
    "....#mmmmmm#........BbbbbbbB.....OooooooooooooO..#wwwwwwwwwwwww..GwwwGwwwGwwwwG....B........BBB.",
    "....#mmmmmm#.........BbbbbB.......OooooooooooO...##############..GGGGGGGGGGGGGG..............B..",
    ".....######...........BBBB.........OOOOOOOOOO..................................................."
};
// clang-format on

}  // namespace

// Returns a pointer to the first string of a static array, so the caller must neither free nor
// change it. The length is not passed along and no null pointer ends the array: a reader works it
// out from the first string as 1 + colours + height, which is 41 for the application icon with its
// 8 colours.
const char* const* IconXpm(int iconId) {
  // A new picture needs both its array above and a case here; an array without a case cannot be
  // reached through this function.
  switch (iconId) {
    // The same id also names the main menu and the toolbar, but here it means only the application
    // icon, which the about box asks for through iconId. The toolbar strip is not 32 x 32 and is
    // handed out by ToolbarXpm instead.
    case IDR_MAINFRAME:
      return kAppIconXpm;
    case IDI_FEED:
      return kFeedIconXpm;
    case IDI_PEE:
      return kPeeIconXpm;
    case IDI_POOP:
      return kPoopIconXpm;
    // Any other id, including that of a control or a command, gives nullptr, so a caller that
    // cannot be sure of its id has to test the result before it reads the first string.
    default:
      return nullptr;
  }
}

// Feed history, pee history, poop history, feed graph, feed calendar, undo.
const char* const* ToolbarXpm() { return kToolbarXpm; }

}  // namespace tovikka
