// The web page's files, built into the binary: the server answers a GET on
// any path find_asset knows with the asset's bytes. No file is ever read
// from disk. The page's build provides find_asset (target kvpay_web_assets);
// without it, web_assets_none.cpp knows no asset.
#pragma once

#include <string_view>

namespace kvpay::web {

struct Asset {
  std::string_view path;          // as requested, e.g. "/" or "/app.js"
  std::string_view content_type;  // e.g. "text/html; charset=utf-8"
  std::string_view body;
};

// The asset at path (the request target without its query), or null.
const Asset* find_asset(std::string_view path);

}  // namespace kvpay::web
