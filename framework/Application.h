#pragma once
#include <exception>
#include <string>

#include "framework/AnsiText.h"

namespace zn {

// What the window framework gave every part of the program: the title, the
// plain message box, the error boxes and message pumping.

// The executable's file name without folder, cut at its first full stop,
// every letter after the first character in lower case ("Zenthrop").
std::string ApplicationTitleFrom(const std::string& exePath, LeadByteRule isLead);
std::string ApplicationTitle();

// Full path of the running executable, as the system reports it, and its
// folder with the trailing separator.
std::string ExePath();
std::string ProgramFolder();

// The plain message box: title as caption, no icon, one OK button that
// Enter and Esc both press. Returns when closed.
void ShowMessage(const std::string& text);
// The same box with a question mark and Yes and No buttons; true for Yes.
// No is the default: Enter alone never overwrites anything.
bool AskYesNo(const std::string& text);

// The framework's error box for an exception escaping an event: the message
// followed by a full stop, stop icon.
void ShowException(const std::exception& e);

// The box for an exception escaping start-up: "Application Error".
void ShowStartupException(const std::exception& e);

// Processes every pending message of the calling thread. A quit request met
// on the main thread is remembered for the main loop (QuitRequested).
void ProcessMessages();
bool QuitRequested();
void RequestQuit();

}  // namespace zn
