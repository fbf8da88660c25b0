// The `serve` subcommand's options and help.
#pragma once

#include <CLI/CLI.hpp>

#include "serve/serve_options.h"

namespace kvpay::serve {

CLI::App* add_serve_command(CLI::App& app, ServeOptions& options);

}  // namespace kvpay::serve
