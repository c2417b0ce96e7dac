/*
 * Builds the two texts that let file managers start the program in a terminal on a folder, and
 * writes them below the user's data folder. WriteFolderMenuActions drives the work: it turns the
 * program's path into bytes, gets the texts from NautilusScript and ServiceMenu, and hands them to
 * WriteFileAtomically. Both texts take their terminal search from TerminalChain but quote
 * differently. The script needs just ShellQuote, while the service menu's command goes through
 * DesktopExecQuote and then, as a whole, through DesktopStringEscape; swapping those two steps
 * would leave the added backslashes unescaped.
 */
#include "platform/linux/FolderMenuActions.h"

#include "platform/FileStream.h"
#include "platform/FolderMenuActions.h"
#include "platform/Utf.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/DataHome.h"

namespace {

// Terminal emulators in the order they are tried, each with what goes before the command.
struct Terminal {
  const char* name;
  // Brings its own leading space, because TerminalChain joins it straight onto the name; empty
  // where the command follows the name directly.
  const char* before;
};
// The last entry is the fallback: TerminalChain puts it under "else" without looking for it first,
// so the order here matters.
constexpr Terminal kTerminals[] = {
    {"x-terminal-emulator", " -e"},  // Debian's choice of the user's terminal
    {"xdg-terminal-exec", ""},      {"konsole", " -e"}, {"gnome-terminal", " --"}, {"xterm", " -e"},
};

// A shell if-chain that runs "$@" in the first terminal emulator found; the command and the
// folder only ever travel as "$@", never as shell text.
std::string TerminalChain(const std::string& indent, bool useExec) {
  std::string chain;
  constexpr size_t count = sizeof kTerminals / sizeof kTerminals[0];
  for (size_t i = 0; i < count; ++i) {
    const Terminal& t = kTerminals[i];
    // With exec the terminal replaces the shell. The first entry gives: exec x-terminal-emulator
    // -e "$@"
    const std::string run = std::string(useExec ? "exec " : "") + t.name + t.before + " \"$@\"";
    if (i + 1 < count) {
      chain +=
          indent + (i == 0 ? "if" : "elif") + " command -v " + t.name + " >/dev/null 2>&1; then\n";
    } else {
      chain += indent + "else\n";
    }
    chain += indent + "  " + run + "\n";
  }
  chain += indent + "fi\n";
  return chain;
}

}  // namespace

std::string ShellQuote(std::string_view bytes) {
  std::string out = "'";
  for (char c : bytes) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the word is closed, an escaped quote added
      // and the word opened again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string DesktopExecQuote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '%') {
      // A single % would start a field code such as %f, so a folder named 50% is written as 50%%.
      out += "%%";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// Runs last, over the finished Exec value, and so also doubles the backslashes DesktopExecQuote
// added: $@ comes in as \$@ and leaves as \\$@. The line breaks of the terminal chain become \n,
// which keeps the value on one line of the entry.
std::string DesktopStringEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string NautilusScript(std::string_view programPath) {
  std::string script =
      "#!/bin/sh\n"
      "# Quillbrook: checks each selected folder (or the open folder) for damaged WavPack\n"
      "# files, in a terminal window. Rewritten by Quillbrook when it has been moved.\n"
      "program=";
  script += ShellQuote(programPath);
  script +=
      "\n\n"
      "run_in_terminal() {\n";
  script += TerminalChain("  ", false);
  // Without arguments $PWD becomes the single one. A relative name gets $PWD in front, so Music in
  // /home/u turns into /home/u/Music and no longer depends on the folder the terminal starts in.
  // The & lets the loop go on to the next folder while the first terminal is still open.
  script +=
      "}\n\n"
      "[ \"$#\" -gt 0 ] || set -- \"$PWD\"\n"
      "for folder do\n"
      "  case $folder in\n"
      "    /*) ;;\n"
      "    *) folder=$PWD/$folder ;;\n"
      "  esac\n"
      "  run_in_terminal \"$program\" \"$folder\" &\n"
      "done\n";
  return script;
}

bool ServiceMenu(std::string_view programPath, std::string& entry) {
  for (char16_t unit : DecodeBytes(programPath)) {
    const bool escapable = unit == u'\n' || unit == u'\t' || unit == u'\r';
    // Refuses the path before entry is assigned, so the caller's string is unchanged on false.
    if (IsEscapedByte(unit) || ((unit < 0x20 || unit == 0x7F) && !escapable)) return false;
  }
  // sh -c with a fixed script; the program and the clicked folder arrive as "$@".
  const std::string exec = DesktopExecQuote("sh") + " " + DesktopExecQuote("-c") + " " +
                           DesktopExecQuote(TerminalChain("", true)) + " " +
                           DesktopExecQuote("sh") + " " + DesktopExecQuote(programPath) + " %f";
  // The second "sh" in exec becomes the script's $0, which leaves the program as $1 and the folder
  // as $2, just what "$@" expands to. The %f stays unquoted and undoubled so that the file manager
  // replaces it.
  entry =
      "[Desktop Entry]\n"
      "Type=Service\n"
      "MimeType=inode/directory;\n"
      "Actions=quillbrook;\n"
      "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
      "X-KDE-Priority=TopLevel\n"
      "\n"
      "[Desktop Action quillbrook]\n"
      "Name=Quillbrook\n"
      "Icon=utilities-terminal\n"
      "Exec=" +
      DesktopStringEscape(exec) + "\n";
  return true;
}

std::u16string UserDataFolder() { return DecodeBytes(DataHomeFromEnvironment()); }

bool WriteFolderMenuActions(std::u16string_view dataHome, std::u16string_view programPath) {
  const std::string program = EncodeBytes(programPath);
  const std::u16string scripts = std::u16string(dataHome) + u"/nautilus/scripts";
  if (!MakeFolders(scripts) ||
      !WriteFileAtomically(scripts + u"/Quillbrook", NautilusScript(program), 0755)) {
    return false;
  }
  const std::u16string menus = std::u16string(dataHome) + u"/kio/servicemenus";
  const std::u16string menuPath = menus + u"/quillbrook.desktop";
  std::string entry;
  if (!ServiceMenu(program, entry)) {
    // An entry for an earlier location would start that program instead.
    RemoveFile(menuPath);
    // Still a success: the GNOME script is already written, and it can hold such a path.
    return true;
  }
  // Service menus in the user's folder must be executable to be trusted.
  return MakeFolders(menus) && WriteFileAtomically(menuPath, entry, 0755);
}

std::u16string_view FolderMenuMessage(bool created) {
  // Must come before the two texts built from it, as local statics are initialised in order. Being
  // static, they also outlive the returned view.
  static const std::u16string body =
      u"You can now scan Wavpack folders with right-click ->\n"
      u"'Quillbrook' in GNOME Files (under Scripts) and in\n"
      u"Dolphin (as long as you keep the program on your system).\n\n"
      u"If you move the program to another folder later,\n"
      u" just run it again to update the entry.\n";
  static const std::u16string updated = u"I've updated the file-manager menu entry.\n\n" + body;
  static const std::u16string made = u"I've created a file-manager menu entry for you.\n\n" + body;
  return created ? made : updated;
}
