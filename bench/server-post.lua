-- wrk script for the content server benchmark: every request POSTs the same
-- form, field "query" = $BENCH_QUERY, to the URL's path.
local function encode(text)
  return (text:gsub("[^%w%-%._~]", function(c) return string.format("%%%02X", string.byte(c)) end))
end

wrk.method = "POST"
wrk.body = "query=" .. encode(os.getenv("BENCH_QUERY") or "")
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
