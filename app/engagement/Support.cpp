/*
 * Decides when to ask for a rating and builds the address of the support page. ContactUs takes the
 * configured base, adds the language and the device description, and opens the result in a web
 * view; RateUs opens the store page, also from the prompt's positive button. The description is
 * filtered before it is escaped, since the filter judges whole characters while the escaping works
 * on single bytes. When its setting is missing, either operation writes a log line and opens
 * nothing.
 */
#include "app/engagement/Support.h"

#include "app/GameConfig.h"
#include "app/data/GameData.h"
#include "base/Text.h"
#include "engine/Engine.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/platform/SystemServices.h"
#include "engine/ui/Alerts.h"

namespace engagement {
namespace {

bool KeptInAddress(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("()*-._~").find(static_cast<char>(c)) != std::string_view::npos;
}

// A Unicode letter or digit outside ASCII: the support page's filter keeps
// word characters of every script. Code points are classed coarsely: the
// letter blocks of Latin, Greek, Cyrillic and the other alphabets, CJK and
// Hangul, without the general punctuation and symbol blocks.
bool IsWordCodePoint(char32_t cp) {
    if (cp < 0x80) {
        return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_';
    }
    if (cp == 0xAA || cp == 0xB5 || cp == 0xBA) return true;
    // The multiplication and division signs lie in the middle of the Latin letters and are taken
    // out one by one.
    if (cp >= 0xC0 && cp <= 0x24F) return cp != 0xD7 && cp != 0xF7;
    if (cp >= 0x250 && cp <= 0x2AF) return true;
    if (cp >= 0x370 && cp <= 0x1FFF) return cp != 0x37E && cp != 0x387;
    if (cp >= 0x2000 && cp <= 0x2BFF) return false;  // punctuation, symbols, arrows
    if (cp >= 0x3000 && cp <= 0x303F) return false;  // CJK punctuation
    if (cp >= 0x3040 && cp <= 0xD7FF) return true;
    if (cp >= 0xF900 && cp <= 0xFDFF) return true;
    // The last code point of this range is the byte order mark, which is no letter.
    if (cp >= 0xFE70 && cp <= 0xFEFF) return cp != 0xFEFF;
    if (cp >= 0xFF10 && cp <= 0xFF19) return true;
    if ((cp >= 0xFF21 && cp <= 0xFF3A) || (cp >= 0xFF41 && cp <= 0xFF5A)) return true;
    if (cp >= 0xFF66 && cp <= 0xFFDC) return true;
    if (cp >= 0x10000 && cp <= 0x1F0FF) return true;
    if (cp >= 0x20000 && cp <= 0x3FFFF) return true;
    return false;
}

}  // namespace

std::string MyEscapeURL(std::string_view url) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Three characters for each byte is the most the loop can write, so the string never has to
    // grow.
    out.reserve(url.size() * 3);
    for (char ch : url) {
        // Where char is signed, a byte above 0x7F would be negative and the shift below would give
        // an index outside the digit table.
        const auto c = static_cast<unsigned char>(ch);
        if (KeptInAddress(c)) {
            out += ch;
        } else if (c == ' ') {
            out += "%20";
        } else {
            out += '%';
            // The high four bits give the first digit and the low four the second: the bytes 0xC3
            // 0xA9 become %c3%a9.
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string DeviceDescription(std::string_view model, std::string_view operatingSystem) {
    const std::string device = std::string(model) + "  " + std::string(operatingSystem);
    std::string kept;
    size_t at = 0;
    while (at < device.size()) {
        const size_t length = base::Utf8SequenceLength(device, at);
        // Also catches a sequence cut off by the end of the text. Moving on by a single byte lets
        // the loop pick up at the next character that is whole.
        if (length == 0 || at + length > device.size()) {
            ++at;  // a broken byte is no character: dropped
            continue;
        }
        const std::string_view piece(device.data() + at, length);
        char32_t cp = 0;
        if (length == 1) {
            cp = static_cast<unsigned char>(piece[0]);
        } else {
            // The mask strips the length marker from the lead byte. For 0xC3 0xA9 the length is 2,
            // the mask 0x1F leaves 3, and the next byte adds its low six bits: 3 * 64 + 41 = 0xE9.
            cp = static_cast<unsigned char>(piece[0]) & (0xFF >> (length + 1));
            for (size_t i = 1; i < length; ++i)
                cp = (cp << 6) | (static_cast<unsigned char>(piece[i]) & 0x3F);
        }
        if (IsWordCodePoint(cp) || cp == '.' || cp == ' ') kept += piece;
        at += length;
    }
    return kept;
}

std::string SupportTicketBase(std::string_view supportBase) {
    // The setting may name the site alone or the ticket page itself, with or
    // without its last "/".
    while (supportBase.ends_with('/')) supportBase.remove_suffix(1);
    std::string base(supportBase);
    // The base has lost its trailing slashes by now, so the path is compared without its own; with
    // it, a base that already names the ticket page would not match and would get the path twice.
    const std::string_view path = kSupportTicketPath.substr(0, kSupportTicketPath.size() - 1);
    if (!supportBase.ends_with(path)) base += path;
    base += '/';
    return base;
}

std::string SupportAddress(std::string_view supportBase, std::string_view lang, std::string_view model,
                           std::string_view operatingSystem) {
    return SupportTicketBase(supportBase) + std::string(lang) + "/18/" +
           MyEscapeURL(DeviceDescription(model, operatingSystem));
}

void ShowNativeRate(engine::Engine& engine) {
    engine::Settings& settings = engine.GetSettings();
    if (settings.GetInt("showrateus") != 1) return;
    if (settings.GetInt("todaygamecount") < 1) return;
    engine::Localization& texts = engine.GetLocalization();
    engine::AlertDialog dialog;
    dialog.title = texts.Text("RateUs/Title");
    dialog.message = texts.Text("RateUs/Text");
    dialog.positiveLabel = texts.Text("RateUs/Yes");
    dialog.negativeLabel = texts.Text("RateUs/No");
    // The dialog is answered after this function has returned, so the handlers hold the engine,
    // which must outlive the dialog, and none of the locals here.
    dialog.onPositive = [&engine] {
        engine.GetLog().Write("Yes button pressed");
        RateUs(engine);
    };
    dialog.onNegative = [&engine] { engine.GetLog().Write("No button pressed"); };
    engine.GetAlerts().Show(std::move(dialog));
    // Cleared as soon as the prompt is shown, whichever button is pressed, so further calls stop
    // at the first check until the setting is 1 again.
    settings.SetInt("showrateus", 0);
}

void RateUs(engine::Engine& engine) {
    const std::string url = GameData::GetAppUrl();
    if (url.empty()) {
        engine.GetLog().Write("Rate: the store page is not configured; nothing opened");
        return;
    }
    engine.GetSystem().OpenUrl(url);
}

void ContactUs(engine::Engine& engine) {
    auto base = GameConfig(engine.GetConfig()).SupportBase();
    if (!base) {
        engine.GetLog().Write("Contact: the support page is not configured; nothing opened: " +
                              base.ErrorText());
        return;
    }
    const std::string lang = engine.GetLocalization().Text("Settings/Language support");
    const engine::DeviceInfo device = engine.GetSystem().Device();
    engine.GetLog().Write(DeviceDescription(device.model, device.operatingSystem));
    const std::string address = SupportAddress(base.Value(), lang, device.model, device.operatingSystem);
    engine.GetLog().Write(address);
    engine.GetSystem().OpenWebView(address, kSupportTitle);
}

}  // namespace engagement
