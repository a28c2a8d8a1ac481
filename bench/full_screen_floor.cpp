// The floor a move on the main screen is measured against: the most trivial
// full-screen ncurses program, which repaints all of its 80 x 25 cells once per
// key (a highlighted row moves one down with each key) and lets curses send
// what changed. Ends at 'q'.
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  init_pair(2, COLOR_BLACK, COLOR_CYAN);
  for (int bar = 0;; bar = (bar + 1) % 25) {
    for (int row = 0; row < 25; ++row) {
      for (int col = 0; col < 80; ++col) {
        const chtype glyph = static_cast<chtype>('a' + (row + col) % 26);
        mvaddch(row, col, glyph | COLOR_PAIR(row == bar ? 2 : 1));
      }
    }
    refresh();
    const int key = getch();
    if (key == 'q' || key == ERR) break;
  }
  endwin();
  return 0;
}
