#pragma once
// What differs between the systems in what the program says and writes: the status of a run
// that could not do its work, the line end of a text file, and the words of the help that name
// the system's own things.

/// The exit status of a run that could not do its work (a path that is neither a file nor a
/// folder, a bad-file list that cannot be created or written): 2 on Linux, which keeps 8 bits
/// of a status (911 would read as 143, the status of a run killed by SIGTERM); 911 on Windows.
int FailedRunStatus();

/// The line end of the text files the program writes: "\n" on Linux, "\r\n" on Windows.
const char* TextLineEnd();

/// The pieces of the help that name the system's own things.
struct HelpWords {
  const char* program;          ///< the command as typed: "quillbrook", "quillbrook.exe"
  const char* temporaryFolder;  ///< where the list goes when the folder cannot take it
  const char* here;             ///< the current folder as a path's start: "./", ".\\"
  /// Exit-status lines beside 0 and FailedRunStatus (each "  " and the status), or "".
  const char* otherStatuses;
  const char* more;  ///< the line that points to more help, or ""
};

const HelpWords& SystemHelpWords();
