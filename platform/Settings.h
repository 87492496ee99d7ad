#pragma once
// The programs' settings: one INI file "Glimworks.conf" in the user's
// configuration folder, shared by both programs, with sections of named
// text values (the desktop registry's role). Names keep every character:
// the separators QSettings would read as groups are escaped in the file.
#include <string>
#include <vector>

// The value of `name` in `section`, or `defaultValue` when there is none.
std::string SettingsReadString(const std::string& section, const std::string& name,
                               const std::string& defaultValue = std::string());
// Stores the value; an existing name that differs only in case is replaced
// (value names compare without case). Raises EWriteError when the file
// cannot be written.
void SettingsWriteString(const std::string& section, const std::string& name, const std::string& value);
// The names of a section (in the order QSettings lists keys).
std::vector<std::string> SettingsValueNames(const std::string& section);
// Removes the value (any case); raises EWriteError when the file cannot be
// written or is no file. Nothing happens when a file has no such value.
void SettingsDeleteValue(const std::string& section, const std::string& name);
// The settings file's path: "Glimworks.conf" in the settings folder. A path
// that holds no regular file (a FIFO, device, socket or folder) is never
// opened: it reads as empty settings and its writes raise EWriteError.
std::string SettingsFileName();
// The settings folder; empty (the default) is the user's configuration folder.
void SetSettingsFolder(const std::string& folder);
