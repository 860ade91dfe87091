// Exit status of tagwright-cli.
#pragma once

inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitDevice = 2;
inline constexpr int kExitNoReply = 3;
