// The main menu's rate and support operations: the once-a-day rate prompt
// after a game, the footer's rate button (the store page) and its contact
// button (the support ticket page with the language and the device filled
// in). PlayerManager calls these from its buttons and its start-up.
#pragma once

#include <string>
#include <string_view>

namespace engine {
class Engine;
}

namespace engagement {

inline constexpr std::string_view kSupportTitle = "Pelmora Support";
inline constexpr std::string_view kSupportTicketPath = "/support/new_ticket/";

// Escapes text for an address: ASCII letters, digits and ( ) * - . _ ~ stay,
// every other UTF-8 byte becomes "%" and two lowercase hex digits, and a
// space becomes "%20".
std::string MyEscapeURL(std::string_view url);

// The device description as the support page takes it: model, two spaces and
// system, with every character but letters, digits, "_", "." and spaces removed.
std::string DeviceDescription(std::string_view model, std::string_view operatingSystem);

// The support site's ticket page: supportBase followed by
// "/support/new_ticket/", with one "/" between them, unless supportBase
// already ends with that path.
std::string SupportTicketBase(std::string_view supportBase);

// The ticket page of supportBase + lang + "/18/" + the escaped device
// description.
std::string SupportAddress(std::string_view supportBase, std::string_view lang, std::string_view model,
                           std::string_view operatingSystem);

// Shows the rate prompt when the day's warning has allowed it ("showrateus"
// 1) and a game has been started today ("todaygamecount" at least 1).
void ShowNativeRate(engine::Engine& engine);
// The store page with the system; nothing but a log line when not configured.
void RateUs(engine::Engine& engine);
// The support page in the web view (the browser on a desktop).
void ContactUs(engine::Engine& engine);

}  // namespace engagement
