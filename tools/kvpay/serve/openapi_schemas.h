// The schemas of the service's OpenAPI document and the JSON pieces its
// operations are written with. The schemas of a claim and of a priced row
// are generated from the layout description (every column with its kind,
// width and scale), so that they cannot drift from the code; amounts carry
// their scale (x-scale, multipleOf) so that typed clients keep them exact.
#pragma once

#include <string>
#include <string_view>

namespace kvpay::serve {

// s as a JSON string.
std::string json_quoted(std::string_view s);

// {"$ref": "#/components/schemas/NAME"}
std::string schema_ref(std::string_view name);

// The document's "components": its schemas and security schemes.
std::string openapi_components();

}  // namespace kvpay::serve
