/*
 * Builds the roff source of the manual page as one string, section by section. man_page() takes
 * the program from the first CommandDoc and the commands from the rest, and the small helpers each
 * return a finished piece of roff. Text passes through escaped() on its way in, while requests
 * such as .TP are added around it unescaped. The list of paragraphs already shown is carried
 * through the whole page.
 */
#include "cli_docs/man_page.h"

namespace kvpay::cli {
namespace {

// Text as roff shows it: backslashes and hyphens escaped, and a line that
// begins with a control character made plain.
std::string escaped(const std::string& text) {
  std::string out;
  // The start of the text counts as the start of a line, so ".x" becomes "\&.x"; roff would
  // otherwise read it as a request. The \& itself prints nothing.
  bool line_start = true;
  for (char c : text) {
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
    line_start = c == '\n';
  }
  return out;
}

// Takes plain text: passing in text that is already escaped would escape its backslashes again.
std::string bold(const std::string& text) { return "\\fB" + escaped(text) + "\\fR"; }
std::string italic(const std::string& text) { return "\\fI" + escaped(text) + "\\fR"; }

std::string synopsis(const CommandDoc& c) {
  std::string line = ".B kvpay " + escaped(c.name) + "\n[" + italic("options") + "]";
  for (const PositionalDoc& p : c.positionals) {
    // A required FILE that may repeat gives "FILE..."; an optional one gives "[FILE...]".
    std::string word = italic(p.name) + (p.many ? "..." : "");
    line += " " + (p.required ? word : "[" + word + "]");
  }
  return line + "\n";
}

std::string options_list(const std::vector<OptionDoc>& options) {
  std::string out;
  for (const OptionDoc& o : options) {
    // .TP takes the next line as the tag and what follows as the indented body, so names and value
    // must stay on one line, apart from the description.
    out += ".TP\n";
    for (std::size_t i = 0; i < o.names.size(); ++i) out += (i > 0 ? ", " : "") + bold(o.names[i]);
    if (!o.value.empty()) out += " " + italic(o.value);
    out += "\n" + escaped(o.description) + "\n";
  }
  return out;
}

std::string positionals_list(const std::vector<PositionalDoc>& positionals) {
  std::string out;
  for (const PositionalDoc& p : positionals)
    out += ".TP\n" + italic(p.name) + "\n" + escaped(p.description) + "\n";
  return out;
}

// The paragraphs of a help footer (separated by blank lines).
std::vector<std::string> paragraphs(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find("\n\n", from);
    const std::string p =
        text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    // Drops leading newlines, and pieces made of nothing else. "\nA\n\nB" gives "A" and "B".
    if (p.find_first_not_of('\n') != std::string::npos)
      out.push_back(p.substr(p.find_first_not_of('\n')));
    if (end == std::string::npos) break;
    from = end + 2;
  }
  return out;
}

// A help footer laid out as in the help (lines kept, not filled), without
// the paragraphs the page has shown already.
std::string verbatim(const std::string& text, std::vector<std::string>& shown) {
  std::string out;
  for (const std::string& p : paragraphs(text)) {
    bool seen = false;
    // Compares whole paragraphs exactly; one changed character makes a paragraph new.
    for (const std::string& s : shown) seen = seen || s == p;
    if (seen) continue;
    shown.push_back(p);
    out += ".PP\n.nf\n" + escaped(p) + "\n.fi\n";
  }
  return out;
}

// The program's description without the "kvpay: " it begins with in the help.
std::string summary(const std::string& description) {
  const std::string prefix = "kvpay: ";
  // compare() copes with a description shorter than the prefix: it reports a difference and the
  // text is kept whole.
  return description.compare(0, prefix.size(), prefix) == 0 ? description.substr(prefix.size())
                                                            : description;
}

}  // namespace

std::string man_page(const std::vector<CommandDoc>& docs, const std::string& version) {
  // docs must not be empty.
  const CommandDoc& program = docs.front();
  std::string out = ".TH KVPAY 1 \"\" \"" + escaped(version) + "\" \"User Commands\"\n";
  out += ".SH NAME\nkvpay \\- " + escaped(summary(program.description)) + "\n";
  out += ".SH SYNOPSIS\n";
  // .br keeps each synopsis on its own line; roff would otherwise run them together.
  for (std::size_t i = 1; i < docs.size(); ++i) out += (i > 1 ? ".br\n" : "") + synopsis(docs[i]);
  std::vector<std::string> shown;
  // The program's footer goes first, so a command's footer that repeats one of its paragraphs
  // omits it.
  out += ".SH DESCRIPTION\n" + escaped(summary(program.description)) + "\n" +
         verbatim(program.footer, shown);
  out += ".SH OPTIONS\n" + options_list(program.options);
  out += ".SH COMMANDS\n";
  for (std::size_t i = 1; i < docs.size(); ++i) {
    const CommandDoc& c = docs[i];
    out += ".SS \"kvpay " + escaped(c.name) + "\"\n" + escaped(c.description) + "\n";
    out += positionals_list(c.positionals) + options_list(c.options) + verbatim(c.footer, shown);
  }
  return out;
}

}  // namespace kvpay::cli
