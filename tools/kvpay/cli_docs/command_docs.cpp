/*
 * Flattens the CLI11 definitions into plain structs for the document writers. command_docs()
 * describes the program and then each visible command through command_doc(), which sorts arguments
 * into positionals and options; option_doc() works out what value an option takes. Commands nested
 * below the first level are not walked.
 */
#include "cli_docs/command_docs.h"

namespace kvpay::cli {
namespace {

// The fixed set of values of a type name such as "TEXT:{csv,jsonl,records}".
std::vector<std::string> choices_of(const std::string& type_name) {
  std::vector<std::string> choices;
  const std::size_t open = type_name.find(":{");
  const std::size_t close = type_name.rfind('}');
  // Both marks found in this order means close is at least open + 2, so the loop bounds hold.
  if (open == std::string::npos || close == std::string::npos || close < open) return choices;
  std::string item;
  for (std::size_t i = open + 2; i < close; ++i) {
    if (type_name[i] == ',') {
      choices.push_back(item);
      item.clear();
    } else {
      item += type_name[i];
    }
  }
  // The last value has no comma after it; "TEXT:{}" therefore yields one empty choice.
  choices.push_back(item);
  return choices;
}

OptionDoc option_doc(const CLI::Option& opt) {
  OptionDoc doc;
  for (const std::string& s : opt.get_snames()) doc.names.push_back("-" + s);
  for (const std::string& l : opt.get_lnames()) doc.names.push_back("--" + l);
  doc.description = opt.get_description();
  // Returning here leaves value empty, which is how readers of OptionDoc recognize a flag.
  if (opt.get_items_expected_max() == 0) return doc;  // a flag
  doc.choices = choices_of(opt.get_type_name());
  // An explicit option text wins, then the choices joined as "csv|jsonl|records", then the type
  // name up to its first colon, so "TEXT:CHAR" gives "TEXT".
  if (!opt.get_option_text().empty()) {
    doc.value = opt.get_option_text();
  } else if (!doc.choices.empty()) {
    for (const std::string& c : doc.choices) doc.value += (doc.value.empty() ? "" : "|") + c;
  } else {
    const std::string type = opt.get_type_name();
    doc.value = type.substr(0, type.find(':'));
  }
  return doc;
}

CommandDoc command_doc(const CLI::App& app, const std::string& name) {
  CommandDoc doc;
  doc.name = name;
  doc.description = app.get_description();
  doc.footer = app.get_footer();
  for (const CLI::Option* opt : app.get_options()) {
    if (opt->get_group().empty()) continue;
    // An argument that can also be given by a flag name is listed among the options.
    if (opt->get_positional() && !opt->nonpositional()) {
      doc.positionals.push_back({opt->get_name(true), opt->get_required(),
                                 opt->get_items_expected_max() > 1, opt->get_description()});
      continue;
    }
    doc.options.push_back(option_doc(*opt));
  }
  return doc;
}

}  // namespace

std::vector<CommandDoc> command_docs(const CLI::App& app) {
  std::vector<CommandDoc> docs{command_doc(app, app.get_name())};
  for (const CLI::App* sub :
       app.get_subcommands([](const CLI::App* s) { return !s->get_group().empty(); }))
    docs.push_back(command_doc(*sub, sub->get_name()));
  return docs;
}

}  // namespace kvpay::cli
