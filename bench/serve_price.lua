-- wrk script: POSTs one claim to /v1/price on every request, keep-alive.
-- Arguments (after --): the claim file (one JSON object on its first line),
-- and optionally a pause in milliseconds before each request, to hold the
-- rate below the peak.
local pause = 0

function init(args)
  local f = assert(io.open(args[1], "rb"))
  local claim = f:read("*l")
  f:close()
  pause = tonumber(args[2] or "0")
  wrk.method = "POST"
  wrk.path = "/v1/price"
  wrk.body = claim
  wrk.headers["Content-Type"] = "application/json"
end

function delay()
  return pause
end
