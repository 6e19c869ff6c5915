// Over https the server's certificate is checked: a self-signed server is
// refused with a clear reason unless the settings name its certificate in
// ca-file, and then the sync goes through.
#include <gtest/gtest.h>

#include "common/ScratchHome.h"
#include "common/TestReaper.h"
#include "sync/DavServer.h"
#include "sync/SyncHome.h"

namespace {

TEST(SyncTlsTest, ASelfSignedServerIsTrustedOnlyThroughTheCaFile)
{
	if (!DavServer::Installed(DavServer::Kind::kRadicale) || !ChildProcess::Installed("openssl"))
		GTEST_SKIP() << "radicale or openssl is not installed";
	TestReaper reaper(60);
	ScratchHome scratch;
	DavServer server(DavServer::Kind::kRadicale, DavServer::Transport::kTls);
	std::string problem;
	ASSERT_TRUE(server.Start(&problem)) << problem;
	SyncHome trusting("trusting");
	trusting.Configure(server.Root(), server.User(), DavServer::kPassword,
	    "ca-file = " + server.Certificate() + "\n");
	trusting.Add("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:t\r\nFN:Tess\r\nEND:VCARD\r\n");
	EXPECT_NE(trusting.Sync().out.find("sync: 1 sent"), std::string::npos);

	SyncHome wary("wary");
	wary.Configure(server.Root(), server.User(), DavServer::kPassword);
	ChildResult refused = wary.Run({ "--sync" });
	EXPECT_EQ(refused.status, 1) << refused.out;
	EXPECT_NE(refused.errors.find("certificate"), std::string::npos) << refused.errors;
	EXPECT_TRUE(wary.Files().empty());
	EXPECT_EQ(server.Cards().size(), 1u);
}

} // namespace
