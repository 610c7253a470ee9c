// A line that a program holding a port leaves in the lock folder for the programs that find the
// port taken: vorn-i2cd names its node there, so that they can say where the board is. The note
// of process P is <lock folder>/NAME.P, beside the locks that name P.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// Writes this process's note (drafted under a name nobody can foresee, then renamed into place,
// readable by all); false when the folder takes none.
bool CommWriteHolderNote(std::string_view program, std::string_view text);
// Removes this process's note.
void CommRemoveHolderNote(std::string_view program);

// Process pid's note, through the rules for planted files (a regular file, not followed through
// a link, at most 64 bytes) and only when the user who runs pid owns it; nullopt otherwise. What
// it says is still only a claim: the caller parses it strictly.
std::optional<std::string> CommReadHolderNote(std::string_view program, long pid);

}  // namespace vorn
