// See Html.h.
#include "server/admin/Html.h"

namespace server::admin {

// Writes text into HTML form and holds the dashboard's look as one string compiled into the
// program. Escape walks its input once, byte by byte, and returns a new string in which five
// characters have become references and the rest is copied. StyleSheet hands out a view of a
// literal, so nothing is built or read from disk when it is called. Neither keeps any state, so
// they can be called in whatever order and from several threads at once.
std::string Escape(std::string_view text) {
    std::string out;
    // Room for an eighth more than the input, which is a guess and not a limit: 80 bytes of text
    // reserve 90, while 80 double quotes need 480 and make the string grow.
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        // The five cases are all ASCII. The bytes of a multi-byte UTF-8 character are all 0x80 or
        // above, so they match no case and the character comes through whole.
        switch (c) {
            // The output is not scanned again, so the ampersands of references written here stay
            // as they are. A second call on the result would escape them once more, so that &amp;
            // becomes &amp;amp;. Escape a text once, where it goes into the page.
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            // Quotes matter inside attribute values, where a bare one would end the value. Spaces
            // are copied unchanged, so an attribute filled from here must itself stand in quotes.
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                // Line breaks are copied too, and the pre-wrap of td.card in the stylesheet then
                // shows them as breaks in the card's text.
                out += c;
        }
    }
    return out;
}

// The game's palette: the night background, gold titles, the coral accent
// for the one main action of a form, the card face's off-white for card
// texts, and the five pack hues in the charts.
std::string_view StyleSheet() {
    // The raw literal ends at the first closing parenthesis directly followed by a double quote,
    // so the CSS must not contain that pair; the space after attr(data-label) below keeps them
    // apart. The view points at static storage and stays valid while the program runs. The narrow
    // layout hides the first row of each table.rows, so that row must hold the headings, and cells
    // name themselves through data-label instead.
    return R"(:root { color-scheme: dark; }
* { box-sizing: border-box; }
body { margin: 0; min-height: 100vh; font: 15px/1.45 system-ui, "DejaVu Sans", sans-serif;
  color: #f4eefc; background: linear-gradient(#17132b, #2a1740) fixed; }
header { display: flex; flex-wrap: wrap; align-items: center; gap: 4px 18px; padding: 12px 24px;
  background: #1e1a2e; border-bottom: 1px solid #3b2d5c; }
header .brand { color: #ffc94a; font-weight: 700; font-size: 17px; margin-right: 12px; }
nav a { color: #d9cff0; text-decoration: none; padding: 6px 10px; border-radius: 6px; }
nav a:hover { background: #3b2d5c; }
nav a[aria-current] { color: #17132b; background: #ffc94a; font-weight: 600; }
header form { margin-left: auto; }
main { max-width: 1100px; margin: 0 auto; padding: 8px 24px 48px; }
h1 { color: #ffc94a; font-size: 24px; margin: 20px 0 8px; }
h2 { color: #ffc94a; font-size: 18px; margin: 28px 0 8px; }
p.note { color: #d9cff0; margin: 4px 0 12px; }
table { border-collapse: collapse; width: 100%; margin: 8px 0 16px; background: #1e1a2e;
  border-radius: 8px; overflow: hidden; }
th, td { padding: 6px 10px; text-align: left; border-bottom: 1px solid #3b2d5c; vertical-align: middle; }
caption { text-align: left; padding: 4px 0; }
a { color: #ffc94a; }
td.nowrap { white-space: nowrap; }
td.actions { white-space: nowrap; }
.reasons span { white-space: nowrap; }
th { color: #d9cff0; font-weight: 600; background: #2a2142; }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; }
td.short { color: #ff9f8a; font-weight: 700; }
td.card { color: #2a1740; background: #fff8ec; border-left: 4px solid #ffc94a; max-width: 460px;
  overflow-wrap: anywhere; white-space: pre-wrap; }
.tag { display: inline-block; padding: 0 8px; border-radius: 10px; font-size: 13px; background: #3b2d5c; }
.tag.hidden { background: #5a5670; color: #fff8ec; }
.tag.on { background: #2bb3a3; color: #17132b; font-weight: 600; }
.tag.off { background: #3b2d5c; }
td.code { font-family: "DejaVu Sans Mono", monospace; font-size: 17px; letter-spacing: 2px; color: #ffc94a; }
.reasons { color: #d9cff0; font-size: 13px; }
button { font: inherit; cursor: pointer; border-radius: 8px; padding: 6px 14px; }
button.primary { background: #ff7a59; color: #17132b; border: 1px solid #ff7a59; font-weight: 700; }
button.secondary { background: transparent; color: #f4eefc; border: 1px solid #d9cff0; }
button:focus-visible, input:focus-visible, select:focus-visible { outline: 2px solid #ffc94a; outline-offset: 2px; }
td form { display: inline; margin: 0 6px 0 0; }
input, select { font: inherit; color: #17132b; background: #fff8ec; border: 1px solid #d9cff0;
  border-radius: 6px; padding: 6px 8px; }
.login h1 { margin-top: 0; }
.login { max-width: 380px; margin: 12vh auto 0; padding: 28px; background: #1e1a2e; border-radius: 14px;
  border: 1px solid #3b2d5c; }
.login label { display: block; margin: 16px 0 6px; color: #d9cff0; }
.login input { width: 100%; }
.login button { width: 100%; margin-top: 20px; padding: 10px; }
.message { padding: 10px 14px; border-radius: 8px; background: #3b2d5c; border-left: 4px solid #ff9f8a; }
.inline-form { display: flex; flex-wrap: wrap; gap: 10px; align-items: end; padding: 14px;
  background: #1e1a2e; border-radius: 8px; }
.inline-form label { display: flex; flex-direction: column; gap: 4px; color: #d9cff0; font-size: 13px; }
.inline-form input, .inline-form select, .inline-form button { height: 36px; }
.chart { background: #1e1a2e; border-radius: 8px; padding: 8px; margin: 8px 0; }
.chart text { fill: #d9cff0; font-size: 12px; }
.legend { display: flex; flex-wrap: wrap; gap: 14px; margin: 6px 0; color: #d9cff0; font-size: 13px; }
.swatch { display: inline-block; width: 12px; height: 12px; border-radius: 3px; margin-right: 5px;
  vertical-align: -1px; }
.p0 { background: #f26b5b; } .p1 { background: #f2a93b; } .p2 { background: #2bb3a3; }
.p3 { background: #8e6cef; } .p4 { background: #cbef84; }
.empty { color: #d9cff0; font-style: italic; }
.wide { overflow-x: auto; }
/* A phone's width: each row of a card table becomes a block of its own,
   the coverage's tables scroll sideways, the chart shrinks to fit. */
@media (max-width: 760px) {
  header { padding: 10px 12px; }
  header form { margin-left: 0; }
  main { padding: 4px 12px 32px; }
  svg.chart { width: 100%; height: auto; }
  table.rows, table.rows tbody, table.rows tr, table.rows td { display: block; width: 100%; }
  table.rows tr:first-child { display: none; }
  table.rows tr { border-bottom: 6px solid #17132b; }
  table.rows td { border-bottom: none; text-align: left; max-width: none; }
  table.rows td[data-label]::before { content: attr(data-label) " "; color: #d9cff0; }
  td.nowrap { white-space: normal; }
}
)";
}

}  // namespace server::admin
