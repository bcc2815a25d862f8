// One Kelvo window per session. A program started while another runs hands its
// files to the running window and ends; without files it only brings that
// window forward. Explorer's "Open with" on several bitmaps starts one program
// per file, so the running window joins what arrives close together into one
// drop (win32/main_window.cpp). Another user's Kelvo on the same desktop (one
// started with "Run as") neither holds this user's claim nor is handed files.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32_handle.h"

namespace kelvo {

// The claim, in this session and for this user, to be the Kelvo that others
// hand their files to, held while the object lives.
class TSingleInstance {
public:
    TSingleInstance();
    // False when another program holds the claim.
    bool Claimed() const { return claimed_; }

private:
    TOwnedHandle mutex_;
    bool claimed_ = false;
};

// Hands files (full names; none to only bring the window forward) to a running
// Kelvo window, waiting a while for one that is still starting. True when a
// window took them; false when none runs, each one refuses (it is finishing) or
// a name is relative, which means nothing to another process.
bool HandOverToRunningWindow(const std::vector<std::string>& files);

// True when process `id` runs as this process's user in its session.
bool ProcessOfThisUser(DWORD id);

// The hand-over's message data: each name in UTF-8 ended by a zero byte.
std::vector<std::uint8_t> EncodeHandOver(const std::vector<std::string>& files);
// The files of a hand-over message (WM_COPYDATA); nullopt when the message is
// not one or its data is malformed.
std::optional<std::vector<std::string>> DecodeHandOver(const COPYDATASTRUCT& message);

}  // namespace kelvo
