// scripts/local-ca.sh, the certificate authority ./run makes for a phone to
// trust: it signs for the names it was made for and nothing else, for a
// limited time, and it is made again only when the machine's names change.
#include "base/TempFolder.h"
#include "web/TrustedSite.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kMachine = "DNS:localhost IP:127.0.0.1 IP:::1 DNS:studio.local IP:192.168.1.20";

// "$1": the authority's folder; "$2", "$3": a certificate and its key.
std::string SignAndVerify(const std::string& names) {
    return "local_server_certificate \"$1\" \"$2\" \"$3\" " + names +
           "; openssl verify -CAfile \"$1/ca-cert.pem\" \"$2\"";
}

// Prints the seconds from now to the certificate's end.
std::string SecondsLeft(const std::string& file) {
    return "echo $(( $(date -d \"$(openssl x509 -in " + file +
           " -noout -enddate | cut -d= -f2)\" +%s) - $(date +%s) ))";
}

// Makes (or keeps) the authority for the names and signs the certificate for
// them; prints whether the authority was made or replaced, its fingerprint
// and the certificate's serial.
std::string Start(const std::string& names) {
    return "local_authority \"$1\" " + names + "; local_server_certificate \"$1\" \"$2\" \"$3\" " + names +
           "; echo made=$authority_made replaced=$authority_replaced; local_authority_fingerprint \"$1\";"
           " openssl x509 -in \"$2\" -noout -serial";
}

// The output less its first line.
std::string Rest(const std::string& output) {
    return output.substr(output.find('\n') + 1);
}

class LocalAuthority : public ::testing::Test {
protected:
    TempFolder scratch{"fendry-authority"};
    std::vector<std::string> files{(scratch.Path() / "authority").string(),
                                   (scratch.Path() / "cert.pem").string(),
                                   (scratch.Path() / "key.pem").string()};
};

TEST_F(LocalAuthority, SignsForTheMachinesNamesAndNothingElseForALimitedTime) {
    auto made = webtest::RunWithLocalCa("local_authority \"$1\" " + kMachine, files);
    ASSERT_TRUE(made.Ok()) << made.ErrorText();
    struct Case {
        std::string names;
        bool verified;
    };
    const std::vector<Case> cases{
        {"DNS:localhost IP:127.0.0.1", true},
        {"DNS:studio.local IP:192.168.1.20", true},
        {"IP:::1", true},
        {"DNS:bank.example", false},
        {"DNS:localhost IP:192.168.1.21", false},  // a neighbour's address
        {"IP:10.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        auto verified = webtest::RunWithLocalCa(SignAndVerify(c.names), files);
        EXPECT_EQ(verified.Ok(), c.verified) << (verified.Ok() ? verified.Value() : verified.ErrorText());
    }
    // The authority two years, the server's certificate 397 days.
    for (const auto& [file, days] : {std::pair{files[0] + "/ca-cert.pem", 730}, std::pair{files[1], 397}}) {
        SCOPED_TRACE(file);
        auto left = webtest::RunWithLocalCa(SecondsLeft(file), {});
        ASSERT_TRUE(left.Ok()) << left.ErrorText();
        EXPECT_LE(std::stol(left.Value()), days * 86400L);
        EXPECT_GT(std::stol(left.Value()), (days - 1) * 86400L);
    }
}

TEST_F(LocalAuthority, IsKeptUntilTheMachineHasANameItDoesNotCover) {
    auto first = webtest::RunWithLocalCa(Start(kMachine), files);
    ASSERT_TRUE(first.Ok()) << first.ErrorText();
    EXPECT_EQ(first.Value().rfind("made=1 replaced=\n", 0), 0u) << first.Value();
    auto again = webtest::RunWithLocalCa(Start(kMachine), files);
    ASSERT_TRUE(again.Ok()) << again.ErrorText();
    EXPECT_EQ(again.Value(), "made= replaced=\n" + Rest(first.Value()))
        << "a second start keeps the authority and the certificate";

    // The machine on another network: a new authority, and the certificate
    // signed anew by it.
    auto moved = webtest::RunWithLocalCa(
        Start(kMachine + " IP:10.1.2.3") + "; " + SignAndVerify(kMachine + " IP:10.1.2.3"), files);
    ASSERT_TRUE(moved.Ok()) << moved.ErrorText();
    EXPECT_EQ(moved.Value().rfind("made=1 replaced=1\n", 0), 0u) << moved.Value();
    EXPECT_NE(Rest(moved.Value()).substr(0, 40), Rest(first.Value()).substr(0, 40)) << "the same fingerprint";
}

}  // namespace
