/*
 * Registers the "serve" subcommand with CLI11 and binds each option to a field of ServeOptions.
 * Nothing is parsed here: values are written through the bound references when the application
 * parses its arguments later, so o has to outlive that parse. The defaults captured for the help
 * are the values o holds at the call, so they must be set before it. Ranges and host names are
 * checked during the parse, while the listen address, the paths and the origin are stored as
 * given.
 */
#include "serve/serve_cli.h"

#include "serve/host_check.h"

namespace kvpay::serve {
namespace {

// Kept by hand: a change to the endpoints, the signal handling or the exit statuses has to be
// repeated in this text, since nothing derives it from the code.
const char* const kServeFooter =
    "\nEndpoints (JSON answers, UTF-8):\n"
    "  POST /v1/price     one claim (application/json) priced as 'price' writes it in\n"
    "                     JSON Lines; or a batch (application/x-ndjson, or text/csv\n"
    "                     with its header row) streamed back in the format Accept asks\n"
    "                     for (default: the input's), byte for byte as 'price' writes it\n"
    "  POST /v1/explain   one claim, explained as 'explain --json' writes it\n"
    "  POST /v1/sweep     one claim priced at each value of a column (from, to and\n"
    "                     step, or values), as 'explain --json --sweep' writes it\n"
    "  GET  /v1/columns   the columns of a claim and of a priced row\n"
    "  GET  /v1/codes     the return codes\n"
    "  GET  /v1/version   library and calculation versions\n"
    "  GET  /healthz      200 while the service runs\n"
    "  GET  /metrics      the service's counters in the Prometheus text format\n"
    "  GET  /openapi.json the OpenAPI 3.0 document of all of these\n\n"
    "SIGTERM or SIGINT stops accepting, lets requests in flight finish (at most\n"
    "--grace seconds) and exits 0; a second one stops at once. Exit status 2:\n"
    "usage error or cannot listen.\n\n"
    "Example: kvpay serve --listen 127.0.0.1:8042 --access-log";

}  // namespace

CLI::App* add_serve_command(CLI::App& app, ServeOptions& o) {
  CLI::App* cmd =
      app.add_subcommand("serve", "Price and explain claims over HTTP (a JSON API on loopback)");
  cmd->add_option("--listen", o.listen, "Address and port to listen on (port 0: a free port)")
      ->option_text("HOST:PORT")
      ->capture_default_str();
  // The help states the default in words instead of a captured value, because it depends on the
  // machine; the range starts at 1, so 0 cannot be given to ask for it.
  cmd->add_option("--threads", o.threads, "Connection threads (default: one per core)")
      ->check(CLI::Range(1, 1024))
      ->option_text("N");
  cmd->add_option("--batch-jobs", o.batch_jobs,
                  "Pricing threads, made once and shared by all batches (default: one per core)")
      ->check(CLI::Range(1, 1024))
      ->option_text("N");
  cmd->add_option("--max-batches", o.max_batches, "Batches priced at once; more are answered 503")
      ->check(CLI::Range(1, 4096))
      ->option_text("N")
      ->capture_default_str();
  cmd->add_option("--max-connections", o.max_connections,
                  "Open connections; more wait to be accepted")
      ->check(CLI::Range(1, 1000000))
      ->option_text("N")
      ->capture_default_str();
  // The range runs from 1 KiB to 1 GiB (1 << 30).
  cmd->add_option("--max-claim-bytes", o.max_claim_bytes,
                  "Body of one claim; larger is answered 413")
      ->check(CLI::Range(std::size_t{1024}, std::size_t{1} << 30))
      ->option_text("BYTES")
      ->capture_default_str();
  cmd->add_option("--max-header-bytes", o.max_header_bytes,
                  "Request line and header fields; larger is answered 431")
      ->check(CLI::Range(std::size_t{1024}, std::size_t{1} << 24))
      ->option_text("BYTES")
      ->capture_default_str();
  // Adds one duration option, from 1 second to a day (86400). CLI11 hands the number to a callback
  // that makes the seconds; such an option has no bound variable to read a default from, so the
  // default's text is made from target here.
  auto seconds = [&](const std::string& name, std::chrono::seconds& target,
                     const std::string& help) {
    // The callback runs after this lambda has returned, so it captures target alone, which refers
    // to a member of o; name and help may be gone by then.
    cmd->add_option_function<long>(
           name, [&target](long s) { target = std::chrono::seconds(s); }, help)
        ->check(CLI::Range(1L, 86400L))
        ->option_text("SECONDS")
        ->default_str(std::to_string(target.count()));
  };
  seconds("--request-timeout", o.request_timeout,
          "A request's head, and a claim's body, must arrive within (else 408)");
  seconds("--idle-timeout", o.idle_timeout,
          "Keep-alive wait between requests; longest pause in a batch's body or in any answer");
  seconds("--grace", o.grace, "At SIGTERM or SIGINT, longest wait for requests in flight");
  cmd->add_option("--spool-dir", o.spool_dir,
                  "Where a batch's answer waits, in a file no name leads to, while the client "
                  "does not read it (default: $TMPDIR, else /tmp)")
      ->option_text("DIR");
  // The upper bound is 1 PiB; the 1 has to be 64 bits wide, since shifting an int by 50 is
  // undefined.
  cmd->add_option("--max-spool", o.max_spool,
                  "Most bytes of one batch's answer waiting in --spool-dir; beyond, the batch is "
                  "answered 507, or cut off if its answer began")
      ->check(CLI::Range(std::uint64_t{0}, std::uint64_t{1} << 50))
      ->option_text("BYTES")
      ->capture_default_str();
  cmd->add_option("--min-body-rate", o.min_body_rate,
                  "Least rate of a batch's body, averaged over --min-body-rate-window; slower "
                  "is answered 408 (0: any rate)")
      ->check(CLI::Range(std::uint64_t{0}, std::uint64_t{1} << 40))
      ->option_text("BYTES/S")
      ->capture_default_str();
  seconds("--min-body-rate-window", o.min_body_rate_window,
          "The time over which --min-body-rate is averaged");
  cmd->add_flag("--access-log", o.access_log,
                "One line per request on stderr when it ends: time, method, path, status, bytes, "
                "duration, rows, why it ended");
  cmd->add_option("--allow-origin", o.allow_origin,
                  "Let pages from ORIGIN call the API (CORS); by default none may")
      ->option_text("ORIGIN");
  cmd->add_option("--allow-host", o.allow_hosts,
                  "Answer requests whose Host is NAME (any port), besides localhost, 127.x.x.x "
                  "and [::1]; others are answered 421 (repeatable). On a non-loopback address, "
                  "Host is checked only when this is given")
      ->check(CLI::Validator(
          [](std::string& name) {
            // CLI11 takes an empty string from a validator as accepted and any other as the error
            // to report, so a bad name fails the parse.
            return host_name(name) ? std::string{} : "not a host name: '" + name + "'";
          },
          "NAME"))
      ->option_text("NAME");
  cmd->add_option("--token-file", o.token_file,
                  "Every request but /healthz needs 'Authorization: Bearer TOKEN', TOKEN one of "
                  "the lines of FILE (reread on SIGHUP); else 401")
      ->option_text("FILE");
  // The two option pointers are kept because needs() takes an option that already exists, so the
  // link can be made only once both are added.
  CLI::Option* cert =
      cmd->add_option("--tls-cert", o.tls_cert,
                      "Speak TLS (1.2 or 1.3) only, with the certificate chain in FILE (PEM, "
                      "the server's certificate first); needs --tls-key")
          ->option_text("FILE");
  CLI::Option* key = cmd->add_option("--tls-key", o.tls_key,
                                     "The private key of --tls-cert's certificate (PEM); a key "
                                     "file others may read is warned of at the start")
                         ->option_text("FILE");
  // Set in both directions: with one side alone, the other option could be given by itself and
  // pass the parse.
  cert->needs(key);
  key->needs(cert);
  cmd->footer(kServeFooter);
  // app owns the subcommand; the caller can ask the returned pointer whether it was chosen.
  return cmd;
}

}  // namespace kvpay::serve
