// The library's own descriptors (the port, its lock file, the files the search reads): kept
// high, above the numbers programs pick, and moved away when a program dup2s onto one, so that a
// program's descriptor never takes the place of the port. The library keeps using the number it
// was given; its own calls (OwnCalls.cpp) reach the descriptor now behind that number.
#pragma once

#include <vector>

namespace vorn::i2c::own {

// A descriptor the library has just made, moved to a high number (close-on-exec) and recorded:
// the number the library uses from now on. A descriptor that cannot be moved stays where it is.
int Adopt(int fd);
// The descriptor behind the library's number: itself, unless a dup2 made it move.
int Actual(int number);
// The library closed its number: the record goes.
void Forget(int number);

// True when actual, as the kernel numbers descriptors, is one of the library's own.
bool IsOwn(int actual);
// The library's descriptors, as the kernel numbers them, from first to last, in order.
std::vector<int> ActualsIn(unsigned first, unsigned last);
// Before a program's dup2/dup3 onto target: the library's descriptor there moves to another
// high number. True when one moved; a dup2 that then fails leaves its old copy to Release.
bool MoveAwayFrom(int target);
// Closes the copy a move left behind at target, when the dup2 that was to replace it failed.
void Release(int target);

}  // namespace vorn::i2c::own
