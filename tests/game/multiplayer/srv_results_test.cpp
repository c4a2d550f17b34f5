// What a dedicated server's event leaves behind, against the recording fake
// engine with the real race model, document writers and surface layers on
// the demo circuit: a scripted race weekend of three entries exported whole
// or after each session and compared byte for byte with hand-checked
// fixtures, the event-state and tyre-set files of the chosen session, write
// failures named on the console, and the end of the server world.
#include "game/multiplayer/srv_results.h"

#include "tests/game/multiplayer/results_weekend.h"

namespace {

TEST_F(SrvResultsTest, WeekendExportsOnceWhenTheEventIsOver)
{
    Entries();
    Practice();
    EXPECT_EQ(SrvSaveResults(0), 0);
    Qualify();
    EXPECT_EQ(SrvSaveResults(0), 0);
    Race();
    gRaceSrv.sessions[4].state = RACE_PHASE_RUNNING;
    EXPECT_EQ(SrvSaveResults(0), 0);
    EXPECT_EQ(Files("out"), std::vector<std::string>{}) << "nothing before the race is over";
    End(4, RACE_PHASE_RACE_OVER);
    EXPECT_EQ(SrvSaveResults(0), 0);
    const std::vector<std::string> tails = {
        "-entries.html",
        "-practice_classification.html",
        "-practice_analysis.html",
        "-practice_ideallaptime.html",
        "-qualify_classification.html",
        "-qualify_analysis.html",
        "-qualify_ideallaptime.html",
        "-race_startinggrid.html",
        "-race_classification.html",
        "-race_fastestlap.html",
        "-race_analysis.html",
        "-race_penalties.html",
        ".xml",
    };
    std::vector<std::string> want;
    for (const std::string& t : tails)
        want.push_back(std::string("cup-") + kStamp + "-morvalepark" + t);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Files("out"), want);
    for (const std::string& t : tails)
        ExpectFixture("weekend" + t, Exported(t));
    EXPECT_TRUE(gConsole.empty()) << gConsole.front();
}

// Riders who leave keep their entries while they hold results: Bob leaves
// in qualifying after a lap, and Ann leaves the grid of the race, the last
// of them; every document of the weekend still lists both. Cid leaves in
// practice after the speed trap of his first lap, without a lap: his entry
// is freed for a newcomer, and no document lists him.
TEST_F(SrvResultsTest, RidersWhoLeaveWithALapStayInEveryDocument)
{
    Entries();
    ASSERT_EQ(RaceSrvStartSession(RACE_SESSION_PRACTICE, 0), 0);
    const float s[3] = {30.0f, 60.0f, 80.0f};
    Lap(7, 1, 100.0f, 100.0f, s, 70.0f);
    Lap(12, 1, 99.0f, 99.0f, s, 69.0f);
    ASSERT_EQ(RaceSetLapSpeed(&gRaceSrv, 33, 1, 66.0f), 0);
    ASSERT_EQ(RaceSrvRemoveEntry(33), 0);
    End(1, RACE_PHASE_SESSION_COMPLETE);
    ASSERT_EQ(RaceSrvStartSession(RACE_SESSION_QUALIFY, 0), 0); // purges what holds nothing
    Lap(7, 2, 97.0f, 97.0f, s, 70.0f);
    Lap(12, 2, 96.0f, 96.0f, s, 71.0f);
    ASSERT_EQ(RaceSrvRemoveEntry(12), 0);
    End(2, RACE_PHASE_SESSION_COMPLETE);
    ASSERT_EQ(RaceSrvStartSession(RACE_SESSION_RACE, 0), 0);
    ASSERT_EQ(RaceSrvRemoveEntry(7), 0);
    EXPECT_EQ(gRaceSrv.entryCount, 2);
    for (int number : {7, 12})
        EXPECT_EQ(RaceSetEntryStatus(&gRaceSrv, number, RIDER_STATUS_RET, 0), 0) << number;
    End(4, RACE_PHASE_RACE_OVER);
    EXPECT_EQ(SrvSaveResults(0), 0);

    for (const char* tail : {"-entries.html", "-practice_classification.html", "-practice_analysis.html",
                             "-qualify_classification.html", "-race_startinggrid.html", "-race_classification.html"}) {
        const std::string doc = Exported(tail);
        for (const char* name : {"Ann &amp; &lt;Bee&gt;", "Bob"})
            EXPECT_NE(doc.find(name), std::string::npos) << name << " in " << tail << "\n" << doc;
        EXPECT_EQ(doc.find("Cid"), std::string::npos) << tail << "\n" << doc;
    }
    const std::string xml = Exported(".xml");
    const size_t race = xml.find("<Race>");
    ASSERT_NE(race, std::string::npos) << xml;
    const size_t from = xml.find("<Classification>", race);
    const std::string classification = xml.substr(from, xml.find("</Classification>", race) - from);
    size_t entries = 0;
    for (size_t at = classification.find("<Entry "); at != std::string::npos;
         at = classification.find("<Entry ", at + 1))
        ++entries;
    EXPECT_EQ(entries, 2u) << classification;
}

// The race numbers of one container of the XML file between from and the
// container's end tag, in order.
std::vector<int> XmlNumbers(const std::string& xml, size_t from, const char* container)
{
    const size_t begin = xml.find(std::string("<") + container + ">", from);
    const size_t end = xml.find(std::string("</") + container + ">", begin);
    std::vector<int> numbers;
    for (size_t at = xml.find("<RaceNum>", begin); at < end; at = xml.find("<RaceNum>", at + 1))
        numbers.push_back(std::atoi(xml.c_str() + at + 9));
    return numbers;
}

// Riders who join after practice are not of it, however the entries move
// after it: Dan joins in qualifying and rides, Eve joins and leaves without
// a lap (her entry deleted), Fay joins last. At the race's end practice
// still lists Ann, Bob and Cid once each in every table, as it did when it
// ended; qualifying lists the five who were there.
TEST_F(SrvResultsTest, PracticeWrittenAfterLateJoinersListsItsOwnRiders)
{
    Entries();
    Practice();
    ASSERT_EQ(RaceSrvStartSession(RACE_SESSION_QUALIFY, 0), 0);
    int dan = 0, eve = 0, fay = 0;
    ASSERT_EQ(RaceSrvAddEntry(&dan, "Dan", "Demo 1000", "D1000", "Superbike", nullptr, "", 40, 4), 0);
    ASSERT_EQ(RaceSrvAddEntry(&eve, "Eve", "Demo 1000", "D1000", "Superbike", nullptr, "", 41, 5), 0);
    ASSERT_EQ(RaceSrvRemoveEntry(eve), 0);
    ASSERT_EQ(RaceSrvAddEntry(&fay, "Fay", "Demo 1000", "D1000", "Superbike", nullptr, "", 42, 5), 0);
    ASSERT_EQ(gRaceSrv.entryCount, 5);
    const float s[3] = {30.0f, 60.0f, 80.0f};
    Lap(7, 2, 97.25f, 97.25f, s, 70.0f);
    Lap(dan, 2, 95.0f, 95.0f, s, 72.0f);
    End(2, RACE_PHASE_SESSION_COMPLETE);
    Race();
    EXPECT_EQ(SrvSaveResults(0), 0);

    const std::string xml = Exported(".xml");
    const size_t practice = xml.find("<Practice>"), qualify = xml.find("<Qualify>");
    ASSERT_NE(practice, std::string::npos) << xml;
    ASSERT_NE(qualify, std::string::npos) << xml;
    const std::vector<int> own = {7, 12, 33};
    for (const char* container : {"Classification", "Analysis"})
        EXPECT_EQ(XmlNumbers(xml, practice, container), own) << container;
    const std::vector<int> qualified = {40, 7, 12, 33, 42};
    EXPECT_EQ(XmlNumbers(xml, qualify, "Classification"), qualified);

    // The documents (one builder for the server's and the client's) stop at the
    // session's riders: no row of a number 0, nobody twice.
    for (const char* tail :
         {"-practice_classification.html", "-practice_analysis.html", "-practice_ideallaptime.html"}) {
        const std::string doc = Exported(tail);
        for (const char* name : {"Dan", "Eve", "Fay"})
            EXPECT_EQ(doc.find(name), std::string::npos) << name << " in " << tail << "\n" << doc;
        for (const std::string& row : HtmlRows(doc))
            EXPECT_EQ(row.find(" | 0 | "), std::string::npos) << tail << ": " << row;
    }
    const std::vector<std::string> rows = HtmlRows(Exported("-practice_classification.html"));
    EXPECT_EQ(rows.size(), 1u + 3u + 3u) << "header, three riders, conditions";
    const std::vector<std::string> ideal = HtmlRows(Exported("-practice_ideallaptime.html"));
    EXPECT_EQ(ideal.size(), 2u * (1u + 3u)) << "two tables of a header and three ranks";
}

// Riders who leave the race are retired in the exported documents, with the
// laps they completed: Ann, gone in her second lap of three, is two laps
// down, not a finisher a lap short; Cid, gone before a lap, keeps his grid
// place as retired without a time.
TEST_F(SrvResultsTest, RidersWhoLeaveTheRaceAreRetiredWithTheirLaps)
{
    Entries();
    RaceWithDepartures();
    EXPECT_EQ(SrvSaveResults(0), 0);
    const std::vector<std::string> rows = HtmlRows(Exported("-race_classification.html"));
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.begin() + 4),
              (std::vector<std::string>{"1 | 12 | Bob | D1000 | 3 | 4'13.500 |  | ",
                                        "2 | 7 | Ann &amp; &lt;Bee&gt;, &quot;Cee&quot; | D1000 | 1 | RET |  | ",
                                        "3 | 33 | Cid | D1000 | -- | RET |  | "}));
    const std::string xml = Exported(".xml");
    const size_t race = xml.find("<Race>");
    ASSERT_NE(race, std::string::npos) << xml;
    const size_t from = xml.find("<Classification>", race);
    const std::string classification = xml.substr(from, xml.find("</Classification>", race) - from);
    for (const char* entry : {"<RaceNum>7</RaceNum>\n\t\t\t\t<Pos>2</Pos>\n\t\t\t\t<Status>RET</Status>\n"
                              "\t\t\t\t<RaceTime>86.875000</RaceTime>\n\t\t\t\t<Laps>1</Laps>\n"
                              "\t\t\t\t<Lapped>2</Lapped>\n\t\t\t\t<Penalty>0.000000</Penalty>\n",
                              "<RaceNum>33</RaceNum>\n\t\t\t\t<Pos>3</Pos>\n\t\t\t\t<Status>RET</Status>\n"
                              "\t\t\t\t<RaceTime>-</RaceTime>\n"})
        EXPECT_NE(classification.find(entry), std::string::npos) << entry << "\n" << classification;
}

TEST_F(SrvResultsTest, IncrementalExportWritesEachSessionWithTheEventSoFar)
{
    gDedSettings.exportIncremental = 1;
    gDedSettings.exportContacts = 1;
    Entries();
    Practice();
    gRaceSrv.sessions[1].state = RACE_PHASE_RUNNING;
    EXPECT_EQ(SrvSaveResults(0), 0);
    EXPECT_EQ(Files("out").size(), 0u);
    Practice();
    RaceSrvAddContact(1, 61000, 7, 12, 3.5f);
    EXPECT_EQ(SrvSaveResults(0), 0);
    EXPECT_EQ(Files("out").size(), 5u) << "entry list, three documents and the XML file";
    // The test's clock stands still: each later export takes the next stem
    // and leaves the earlier XML file as it was.
    const std::string practiceXml = Exported(".xml");
    Qualify();
    EXPECT_EQ(SrvSaveResults(0), 0);
    ExpectFixture("incremental-qualify_entries.html", Exported("-2-qualify_entries.html"));
    ExpectFixture("incremental-qualify.xml", Exported("-2.xml"));
    EXPECT_EQ(Exported(".xml"), practiceXml);
    EXPECT_EQ(Files("out").size(), 10u);
    Race();
    EXPECT_EQ(SrvSaveResults(0), 0);
    EXPECT_EQ(Files("out").size(), 17u) << "the race's entry list, five documents and the XML file";
    EXPECT_NE(Exported("-3-race_entries.html").find("Entry List"), std::string::npos);
    EXPECT_NE(Exported("-3.xml").find("<Race>"), std::string::npos);
}

// Exports within one second keep each other's files: the later ones take
// "-2", "-3" after the stem for every file they write.
TEST_F(SrvResultsTest, ExportsInOneSecondKeepEverySet)
{
    gDedSettings.exportIncremental = 1;
    Entries();
    Practice();
    const std::vector<std::string> tails = {"-practice_entries.html", "-practice_classification.html",
                                            "-practice_analysis.html", "-practice_ideallaptime.html", ".xml"};
    std::vector<std::string> want;
    for (const char* stem : {"", "-2", "-3"}) {
        EXPECT_EQ(SrvSaveResults(0), 0);
        for (const std::string& t : tails)
            want.push_back(std::string("cup-") + kStamp + "-morvalepark" + stem + t);
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Files("out"), want);
    ExpectFixture("weekend-practice_classification.html", Exported("-practice_classification.html"));
    EXPECT_EQ(Exported("-2-practice_classification.html"), Exported("-practice_classification.html"));
    // A stem that only begins like a taken one is free.
    StrCopy(gSrvEvent.trackId, sizeof gSrvEvent.trackId, "morvalepark2");
    EXPECT_EQ(SrvSaveResults(0), 0);
    EXPECT_EQ(Files("out").size(), 20u);
    EXPECT_NE(Read(std::string("out/cup-") + kStamp + "-morvalepark2.xml"), "<missing>");
}

TEST_F(SrvResultsTest, ExportModes)
{
    Entries();
    Practice();
    Qualify();
    Race();
    struct Case {
        int mode;
        size_t files;
    };
    for (Case c : {Case{DED_EXPORT_NONE, 0}, Case{DED_EXPORT_XML, 1}, Case{DED_EXPORT_HTML, 12}}) {
        fs::remove_all("out");
        gDedSettings.exportMode = c.mode;
        SrvSaveResults(0);
        EXPECT_EQ(Files("out").size(), c.files) << c.mode;
    }
    // A server hosted from the menus writes nothing.
    fs::remove_all("out");
    gDedSettings.exportMode = DED_EXPORT_BOTH;
    gSrvDedicated = 0;
    SrvSaveResults(0);
    EXPECT_FALSE(fs::exists("out"));
    gSrvDedicated = 1;
}

// Rows as admission leaves them: 7 and 12 riding, 33 gone (his row stays
// in use), a spectator who is left out.
void Rows()
{
    const uint8_t ids[3][9] = {{0x01, 0xAB, 0, 0, 0, 0, 0, 0, 0}, {0x02, 0, 0, 0, 0, 0, 0, 0, 0x0C}, {0x33}};
    const char* names[3] = {"Ann & <Bee>, \"Cee\"", "Bob", "Cid"};
    const int numbers[3] = {7, 12, 33};
    for (int i = 0; i < 3; ++i) {
        ServerClient& c = gSrvClients[i];
        c.inUse = 1;
        c.state = i == 2 ? SRV_CLIENT_LEFT : SRV_CLIENT_CONNECTED;
        c.raceNumber = numbers[i];
        std::memcpy(c.userId, ids[i], 9);
        StrCopy(c.name, sizeof c.name, names[i]);
        StrCopy(c.bikeId, sizeof c.bikeId, "demo1000");
        c.frontTyreSetCount = 3;
        c.rearTyreSetCount = 1;
        for (int k = 0; k < 3; ++k)
            std::snprintf(c.frontTyreSets[k].name, sizeof c.frontTyreSets[k].name, "Front %c", 'A' + k);
        StrCopy(c.rearTyreSets[0].name, sizeof c.rearTyreSets[0].name, "Rear A");
    }
    // Ann's second front set is untouched; Bob's sets are all new.
    const uint8_t worn[3] = {10, 20, 30}, other[3] = {1, 0, 0};
    std::memcpy(gSrvClients[0].frontTyreSets[0].wear, worn, 3);
    std::memcpy(gSrvClients[0].frontTyreSets[2].wear, other, 3);
    std::memcpy(gSrvClients[0].rearTyreSets[0].wear, worn, 3);
    gSrvClients[3].inUse = 1;
    gSrvClients[3].spectator = 1;
    StrCopy(gSrvClients[3].name, sizeof gSrvClients[3].name, "Watcher");
    // Left before his first lap: his entry was dropped, his row stays.
    gSrvClients[4].inUse = 1;
    gSrvClients[4].state = SRV_CLIENT_LEFT;
    gSrvClients[4].userId[0] = 0x44;
    StrCopy(gSrvClients[4].name, sizeof gSrvClients[4].name, "Dropped");
}

// The event state saved at the end of qualify, and no documents.
void SaveStateOnlyAtQualify()
{
    gDedSettings.exportMode = DED_EXPORT_NONE;
    gDedSettings.save = 1;
    gDedSettings.saveSession = RACE_SESSION_QUALIFY;
}

TEST_F(SrvResultsTest, EventStateOnlyAtTheEndOfTheChosenSession)
{
    SaveStateOnlyAtQualify();
    Entries();
    Rows();
    Practice();
    EXPECT_EQ(SrvSaveResults(0), 0);
    EXPECT_FALSE(fs::exists("resume")) << "practice is not the session to save";
    Qualify();
    gRaceSrv.sessions[2].state = RACE_PHASE_RUNNING;
    EXPECT_EQ(SrvSaveResults(0), 0);
    EXPECT_FALSE(fs::exists("resume"));
    End(2, RACE_PHASE_SESSION_COMPLETE);
    EXPECT_EQ(SrvSaveResults(0), 0);
    const std::string base = std::string("resume/") + kStamp + "-morvalepark";
    EXPECT_EQ(
        Files("resume"),
        (std::vector<std::string>{std::string(kStamp) + "-morvalepark-tyresets.ini",
                                  std::string(kStamp) + "-morvalepark.grv", std::string(kStamp) + "-morvalepark.ini",
                                  std::string(kStamp) + "-morvalepark.mrb", std::string(kStamp) + "-morvalepark.wet"}));
    EXPECT_EQ(Read(base + ".ini"), "\n[event]\n"
                                   "track_id=morvalepark\n"
                                   "track_layout=\n"
                                   "track_groove=" +
                                       base +
                                       ".grv\n"
                                       "track_marbles=" +
                                       base +
                                       ".mrb\n"
                                       "track_wet=" +
                                       base +
                                       ".wet\n"
                                       "latest_session=qualify\n"
                                       "\n[entry0]\n"
                                       "guid=AB01\n"
                                       "race_number=7\n"
                                       "name=Ann & <Bee>, \"Cee\"\n"
                                       "bike_id=demo1000\n"
                                       "\n[entry1]\n"
                                       "guid=0C0000000000000002\n"
                                       "race_number=12\n"
                                       "name=Bob\n"
                                       "bike_id=demo1000\n"
                                       "\n[entry2]\n"
                                       "guid=33\n"
                                       "race_number=33\n"
                                       "name=Cid\n"
                                       "bike_id=demo1000\n"
                                       "\n[qualify_classification]\n"
                                       "valid=1\n"
                                       "num_classified=3\n"
                                       "entry0=12\n"
                                       "entry1=7\n"
                                       "entry2=33\n"
                                       "\n[tyresets]\n"
                                       "file=" +
                                       base + "-tyresets.ini\n");
    // The INI writer trims the values it rewrites; readers trim them too.
    EXPECT_EQ(Read(base + "-tyresets.ini"), "\n[AB01]\n"
                                            "frontset0_name=Front A\n"
                                            "frontset0_data=10 20 30\n"
                                            "frontset1_name=Front C\n"
                                            "frontset1_data=1 0 0\n"
                                            "rearset0_name=Rear A\n"
                                            "rearset0_data= 10 20 30\n");
    // The race's end is not the session to save.
    fs::remove_all("resume");
    Race();
    EXPECT_EQ(SrvSaveResults(0), 0);
    EXPECT_FALSE(fs::exists("resume"));
}

// File operations of a save from the nth on fail, as they stop when the
// server is killed; 0 counts them all.
int gStopAt = 0;
int gOps = 0;
int StopFromNth(int, const char*)
{
    return ++gOps >= gStopAt && gStopAt > 0;
}

// A state save stopped at any point leaves no state file, or a whole one
// that resumes every rider with his tyre wear: each file is replaced once,
// the state file last. Written key by key, most stops left a file that
// named the track alone, or an entry with its id alone.
TEST_F(SrvResultsTest, AStateSaveStoppedAnywhereLeavesNoneOrAWholeFile)
{
    SaveStateOnlyAtQualify();
    const DedSettings settings = gDedSettings;
    Entries();
    Rows();
    Practice();
    Qualify();
    gStopAt = 0;
    gOps = 0;
    PlatFileSetFailHook(StopFromNth);
    ASSERT_EQ(SrvSaveResults(0), 0);
    const int total = gOps;
    ASSERT_GT(total, 10);
    const std::string base = std::string("resume/") + kStamp + "-morvalepark";
    int none = 0, whole = 0;
    for (int n = 1; n <= total + 1; ++n) {
        SCOPED_TRACE("stopped at operation " + std::to_string(n) + " of " + std::to_string(total));
        fs::remove_all("resume");
        gOps = 0;
        gStopAt = n;
        PlatFileSetFailHook(StopFromNth);
        SrvSaveResults(0);
        PlatFileSetFailHook(nullptr);
        if (!fs::exists(base + ".ini")) {
            ++none;
            continue;
        }
        ++whole;
        for (const char* companion : {"-tyresets.ini", ".grv", ".mrb", ".wet"})
            EXPECT_TRUE(fs::exists(base + companion)) << companion;
        Write("server.ini", "[race]\nresume=" + base + ".ini\n");
        ASSERT_EQ(DedStart(), 0);
        EXPECT_EQ(gDedResume.active, 1);
        EXPECT_EQ(gSrvResume.count, 3);
        EXPECT_EQ(gDedResume.qualifyCount, 3);
        EXPECT_EQ(gSrvResume.entries[0].frontSetCount, 2);
        DedShutdown();
        gDedSettings = settings;
    }
    EXPECT_GT(none, 0);
    EXPECT_GT(whole, 0);
}

// A refused write is named on the console; the documents after it are
// still written. The state is all or nothing: a layer refused leaves no
// state file and takes back the parts already written, as does a tyre-sets
// file refused after whole layers.
TEST_F(SrvResultsTest, RefusedWritesAreNamedAndAStateIsAllOrNothing)
{
    gDedSettings.exportIncremental = 1;
    gDedSettings.save = 1;
    gDedSettings.saveSession = RACE_SESSION_QUALIFY;
    Entries();
    Rows();
    Practice();
    Qualify();
    static const char* sRefused;
    sRefused = ".grv";
    auto refuse = [](int op, const char* path) {
        const std::string p = path;
        return (op == PLAT_FILE_OPEN_WRITE || op == PLAT_FILE_RENAME) &&
                       (p.find("qualify_analysis") != std::string::npos || p.find(sRefused) != std::string::npos)
                   ? 1
                   : 0;
    };
    PlatFileSetFailHook(refuse);
    EXPECT_EQ(SrvSaveResults(0), 0);
    PlatFileSetFailHook(nullptr);
    const std::string stem = std::string("out/cup-") + kStamp + "-morvalepark";
    const std::string base = std::string("resume/") + kStamp + "-morvalepark";
    EXPECT_EQ(gConsole, (std::vector<std::string>{"Not written: " + stem + "-qualify_analysis.html",
                                                  "Not written: " + base + ".grv", "Not written: " + base + ".ini"}));
    EXPECT_TRUE(fs::exists(stem + "-qualify_ideallaptime.html"));
    EXPECT_TRUE(fs::exists(stem + ".xml"));
    EXPECT_EQ(Files("resume"), std::vector<std::string>{}) << "no state, and no part of one";

    gConsole.clear();
    sRefused = "tyresets";
    PlatFileSetFailHook(refuse);
    EXPECT_EQ(SrvSaveResults(0), 0);
    PlatFileSetFailHook(nullptr);
    EXPECT_EQ(std::vector<std::string>(gConsole.begin() + 1, gConsole.end()),
              (std::vector<std::string>{"Not written: " + base + "-tyresets.ini", "Not written: " + base + ".ini"}));
    EXPECT_EQ(Files("resume"), std::vector<std::string>{});
}

// A dedicated server started on the saved files gets the riders back with
// their numbers, names and tyre wear, and the session to resume after.
TEST_F(SrvResultsTest, ResumeReadsBackWhatTheSaveWrote)
{
    SaveStateOnlyAtQualify();
    Entries();
    Rows();
    Practice();
    Qualify();
    ASSERT_EQ(SrvSaveResults(0), 0);
    const std::string base = std::string("resume/") + kStamp + "-morvalepark";
    Write("server.ini", "[race]\nresume=" + base + ".ini\n");
    ASSERT_EQ(DedStart(), 0);
    EXPECT_EQ(gDedResume.active, 1);
    EXPECT_STREQ(gDedResume.trackId, "morvalepark");
    EXPECT_EQ(gDedResume.groovePath, base + ".grv");
    EXPECT_EQ(gDedResume.wetPath, base + ".wet");
    EXPECT_EQ(gDedResume.latestSession, RACE_SESSION_QUALIFY);
    ASSERT_EQ(gDedResume.qualifyValid, 1);
    EXPECT_EQ(std::vector<int>(gDedResume.qualifyOrder, gDedResume.qualifyOrder + gDedResume.qualifyCount),
              (std::vector<int>{12, 7, 33}));
    ASSERT_EQ(gSrvResume.count, 3);
    const ResumeEntry& ann = gSrvResume.entries[0];
    EXPECT_EQ(ann.raceNumber, 7);
    EXPECT_STREQ(ann.name, "Ann & <Bee>, \"Cee\"");
    EXPECT_STREQ(ann.bikeId, "demo1000");
    EXPECT_EQ(std::memcmp(ann.userId, gSrvClients[0].userId, 9), 0);
    ASSERT_EQ(ann.frontSetCount, 2);
    EXPECT_STREQ(ann.frontSets[1].name, "Front C");
    EXPECT_EQ(ann.frontSets[1].wear[0], 1);
    EXPECT_EQ(ann.frontSets[0].wear[2], 30);
    EXPECT_EQ(ann.rearSetCount, 1);
    EXPECT_EQ(gSrvResume.entries[1].frontSetCount, 0);
    EXPECT_EQ(gSrvResume.entries[2].raceNumber, 33);
    DedShutdown();

    // What of the track it cannot give back is said: a layer the state does
    // not name (as older saves left it after a refused write) or names but
    // is not there. The riders come back all the same.
    ASSERT_TRUE(fs::remove(base + ".mrb"));
    std::string state = Read(base + ".ini");
    const size_t groove = state.find("track_groove=");
    ASSERT_NE(groove, std::string::npos) << state;
    state.erase(groove, state.find('\n', groove) + 1 - groove);
    Write(base + ".ini", state);
    gConsole.clear();
    ASSERT_EQ(DedStart(), 0);
    EXPECT_EQ(gDedResume.active, 1);
    EXPECT_EQ(gSrvResume.count, 3);
    const std::string file = "Resume file \"" + base + ".ini\" ";
    for (const std::string& line :
         {file + "names no groove layer: the track's own is used",
          file + "names \"" + base + ".mrb\" as its marbles layer, which is missing: the track's own is used"})
        EXPECT_NE(std::find(gConsole.begin(), gConsole.end(), line), gConsole.end()) << line;
    for (const std::string& line : gConsole)
        EXPECT_EQ(line.find("wetness"), std::string::npos) << line;
    DedShutdown();
}

// Without limited tyre sets no set is worn and no tyre-sets file is
// written: the state names none (the key stays, empty, as the end of a
// whole save) and resumes every rider.
TEST_F(SrvResultsTest, AStateWithoutWornTyreSetsNamesNoTyreSetsFile)
{
    SaveStateOnlyAtQualify();
    Entries();
    Rows();
    for (ServerClient& c : gSrvClients)
        for (SrvTyreSet& set : c.frontTyreSets)
            std::memset(set.wear, 0, sizeof set.wear);
    for (ServerClient& c : gSrvClients)
        for (SrvTyreSet& set : c.rearTyreSets)
            std::memset(set.wear, 0, sizeof set.wear);
    Practice();
    Qualify();
    ASSERT_EQ(SrvSaveResults(0), 0);
    const std::string base = std::string("resume/") + kStamp + "-morvalepark";
    EXPECT_FALSE(fs::exists(base + "-tyresets.ini"));
    const std::string ini = Read(base + ".ini");
    EXPECT_EQ(ini.substr(ini.size() - 18), "\n[tyresets]\nfile=\n");
    Write("server.ini", "[race]\nresume=" + base + ".ini\n");
    ASSERT_EQ(DedStart(), 0);
    EXPECT_EQ(gDedResume.active, 1);
    EXPECT_EQ(gSrvResume.count, 3);
    EXPECT_EQ(gSrvResume.entries[0].frontSetCount, 0);
    DedShutdown();
}

// The INI layer has no quoting: a ';' would start a comment, blanks at the
// ends would be trimmed, a line break would end the line. A full event of
// such names and tyre sets comes back whole.
TEST_F(SrvResultsTest, FiftyEntriesWithCommentCharactersReadBackWhole)
{
    SaveStateOnlyAtQualify();
    Entries();
    Practice();
    Qualify();
    SrvClearClients();
    for (int i = 0; i < RESUME_ENTRIES_MAX; ++i) {
        ServerClient& c = gSrvClients[i];
        c.inUse = 1;
        c.state = SRV_CLIENT_CONNECTED;
        c.raceNumber = i + 1;
        c.userId[0] = static_cast<uint8_t>(i + 1);
        c.userId[8] = 0x5A;
        std::snprintf(c.name, sizeof c.name, "%s\"R;%02d\" 100%%;x%s", i % 2 ? " " : "", i, i % 3 ? "\t" : "");
        std::snprintf(c.bikeId, sizeof c.bikeId, "bike;%d", i);
        c.frontTyreSetCount = 1;
        std::snprintf(c.frontTyreSets[0].name, sizeof c.frontTyreSets[0].name, "Soft; %d\nnew", i);
        c.frontTyreSets[0].wear[0] = 1;
    }
    ASSERT_EQ(SrvSaveResults(0), 0);
    const std::string base = std::string("resume/") + kStamp + "-morvalepark";
    EXPECT_NE(Read(base + ".ini").find("name=%20\"R%3B01\" 100%25%3Bx%09\n"), std::string::npos);
    Write("server.ini", "[race]\nresume=" + base + ".ini\n");
    ASSERT_EQ(DedStart(), 0);
    ASSERT_EQ(gSrvResume.count, RESUME_ENTRIES_MAX);
    for (int i = 0; i < RESUME_ENTRIES_MAX; ++i) {
        const ResumeEntry& e = gSrvResume.entries[i];
        const ServerClient& c = gSrvClients[i];
        EXPECT_EQ(e.raceNumber, i + 1);
        EXPECT_STREQ(e.name, c.name) << i;
        EXPECT_STREQ(e.bikeId, c.bikeId) << i;
        ASSERT_EQ(e.frontSetCount, 1) << i;
        EXPECT_STREQ(e.frontSets[0].name, c.frontTyreSets[0].name) << i;
    }
    DedShutdown();
}

TEST(ResumeText, EscapesOnlyWhatTheIniLayerWouldCut)
{
    struct Case {
        const char* text;
        int size;
        const char* file;
    };
    const Case cases[] = {
        {"Ann & <Bee>, \"Cee\"", 64, "Ann & <Bee>, \"Cee\""},
        {" a; b%\t", 64, "%20a%3B b%25%09"},
        {"a\r\nb\x7f", 64, "a%0D%0Ab%7F"},
        {"ab;cd", 5, "ab"}, // never cut inside an escape
        {"", 4, ""},
    };
    for (const Case& c : cases) {
        char file[64], back[64];
        SrvEscapeResumeText(file, c.size, c.text);
        EXPECT_STREQ(file, c.file) << c.text;
        if (c.size == 64) {
            SrvUnescapeResumeText(back, sizeof back, file);
            EXPECT_STREQ(back, c.text);
        }
    }
    char back[16];
    SrvUnescapeResumeText(back, sizeof back, "5%x%4%41");
    EXPECT_STREQ(back, "5%x%4A") << "a '%' without two hex digits stays";
}

std::vector<int> HandlesOf(int opcode)
{
    std::vector<int> out;
    for (int i = 0; i < FakeEngineCallCount(); ++i)
        if (FakeEngineGetCall(i)->opcode == opcode)
            out.push_back(FakeEngineGetCall(i)->slots[0].i);
    return out;
}

// A dedicated testing day writes its documents only when its world ends;
// the end frees every rider still there and the data the event loaded.
TEST_F(SrvResultsTest, TestingDayWritesAtTheWorldEndAndFreesTheEvent)
{
    gSrvEvent.eventKind = EVENT_TESTING_DAY;
    Entries();
    RaceSrvInitTestingDay("Open Test", 0);
    const float s[3] = {30.0f, 60.0f, 80.0f};
    Lap(7, 1, 99.0f, 99.0f, s, 70.0f);
    Rows();
    for (int i = 0; i < 3; ++i) {
        gSrvClients[i].remoteBike = 100 + i;
        gSrvClients[i].bikeRecord = 200 + i;
        gSrvClients[i].entityKey = 300 + i;
    }
    BikeInfo bikes[2] = {};
    bikes[0].bikeData = 41;
    TyreInfo tyres[1] = {};
    tyres[0].tyreData = 51;
    RiderSetInfo riders[1] = {};
    riders[0].riderData = 61;
    const auto savedBikes = gBikes;
    const auto savedTyres = gTyres;
    const auto savedRiders = gRiderSets;
    gBikes = {bikes, 2, 2};
    gTyres = {tyres, 1, 1};
    gRiderSets = {riders, 1, 1};
    EXPECT_EQ(SrvSaveResults(0), 0);
    EXPECT_FALSE(fs::exists("out")) << "a phase change of a testing day writes nothing";
    SrvBindRaceEntries();
    EXPECT_EQ(GameEntry(GE_SRV_SAVE_TESTING, 0, 0), 0);
    gBikes = savedBikes;
    gTyres = savedTyres;
    gRiderSets = savedRiders;
    EXPECT_EQ(Files("out").size(), 5u);
    const std::string classification = Exported("-testingday_classification.html");
    EXPECT_NE(classification.find("<B>Open Test</B>"), std::string::npos);
    EXPECT_NE(classification.find("<B>Testing Day Classification</B>"), std::string::npos);
    EXPECT_EQ(classification.find("Red Flag"), std::string::npos);
    EXPECT_NE(Exported("-testingday_analysis.html").find("Testing Day Chronological Analysis"), std::string::npos);
    EXPECT_NE(Exported("-testingday_ideallaptime.html").find("Testing Day Ideal Lap Time"), std::string::npos);
    EXPECT_NE(Exported("-testingday_entries.html").find("Entry List"), std::string::npos);
    const std::string xml = Exported(".xml");
    EXPECT_NE(xml.find("<Type>TestingDay</Type>"), std::string::npos);
    EXPECT_NE(xml.find("\t<TestingDay>\n\t\t<Length>0</Length>\n"), std::string::npos);
    EXPECT_EQ(xml.find("<Practice>"), std::string::npos);
    // Riders 7 and 12 were there; 33 had left and freed his own.
    EXPECT_EQ(HandlesOf(EC_BIKE_REMOTE_DESTROY), (std::vector<int>{100, 101}));
    EXPECT_EQ(HandlesOf(EC_BIKE_STANDALONE_FREE), (std::vector<int>{200, 201}));
    EXPECT_EQ(HandlesOf(EC_NET_SERVER_DESTROY_ENTITY), (std::vector<int>{300, 301}));
    EXPECT_EQ(gSrvClients[0].remoteBike + gSrvClients[0].bikeRecord + gSrvClients[0].entityKey, 0);
    EXPECT_EQ(HandlesOf(EC_BIKE_INFO_FREE), std::vector<int>{41});
    EXPECT_EQ(HandlesOf(EC_BIKE_TYRE_SET_FREE), std::vector<int>{51});
    EXPECT_EQ(HandlesOf(EC_BIKE_RIDER_INFO_FREE), std::vector<int>{61});
    EXPECT_EQ(bikes[0].bikeData + tyres[0].tyreData + riders[0].riderData, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_WORLD_UNLOAD_TRACK), 1);
    EXPECT_EQ(gRaceSrv.header.kind, RACE_KIND_NONE);
}

// The player's own testing day keeps its groove and marbles in the
// profile's track folder (a layout level only when the track has one) and
// loads them when its next event begins.
TEST_F(SrvResultsTest, OfflineTestingDayKeepsItsSurfaceInTheProfile)
{
    gSrvDedicated = 0;
    StrCopy(gGameFolders.userDir, sizeof gGameFolders.userDir, "user/");
    StrCopy(gGameFolders.profileName, sizeof gGameFolders.profileName, "Pro");
    const struct {
        const char* layout;
        const char* folder;
    } cases[] = {{"", "user/profiles/Pro/tracks/morvalepark/"}, {"gp", "user/profiles/Pro/tracks/morvalepark/gp/"}};
    for (const auto& c : cases) {
        gSrvEvent.eventKind = EVENT_OFFLINE_TESTING;
        StrCopy(gSrvEvent.layoutId, sizeof gSrvEvent.layoutId, c.layout);
        RaceSrvInitTestingDay("", 0);
        EXPECT_EQ(SrvSaveTestingDay(0, 0), 0);
        EXPECT_TRUE(fs::exists(std::string(c.folder) + "testing.grv")) << c.folder;
        EXPECT_TRUE(fs::exists(std::string(c.folder) + "testing.mrb")) << c.folder;
        EXPECT_FALSE(fs::exists("out"));
        // The next event's first session loads what the last one saved.
        static std::string asked;
        static int loaded;
        asked.clear();
        loaded = 1;
        FakeEngineSetHandler(EC_PHY_TRACK_LOAD_GROOVE, [](const FakeCall* call) {
            asked = static_cast<const char*>(call->slots[1].p);
            loaded = PhyTrackLoadGroove(call->slots[0].i, asked.c_str());
            return loaded;
        });
        EXPECT_EQ(SrvPrepareSessionTrack(0), 0);
        FakeEnginePassThrough(EC_PHY_TRACK_LOAD_GROOVE);
        for (char& ch : asked)
            if (ch == '\\')
                ch = '/';
        EXPECT_EQ(asked, std::string(c.folder) + "testing.grv");
        EXPECT_EQ(loaded, 0) << c.folder;
    }
    gGameFolders.userDir[0] = gGameFolders.profileName[0] = '\0';
}

// Events one after another leave nothing behind (the leak checker runs at
// the end of the program).
TEST_F(SrvResultsTest, HundredEventsInARow)
{
    gSrvDedicated = 0;
    gSrvEvent.eventKind = EVENT_TESTING_DAY;
    const float s[3] = {30.0f, 60.0f, 80.0f};
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(RaceDriverInitEvent(), 0);
        RaceSrvInitTestingDay("Loop", 0);
        int number = 0;
        ASSERT_EQ(RaceSrvAddEntry(&number, "Rider", "Demo 1000", "D1000", "Superbike", nullptr, "", 5, 1), 0);
        Lap(5, 1, 99.0f, 99.0f, s, 70.0f);
        RaceSrvAddContact(1, 100, 5, 5, 1.0f);
        gSrvClients[0].inUse = 1;
        gSrvClients[0].remoteBike = 7;
        ASSERT_EQ(SrvSaveTestingDay(0, 0), 0);
        ASSERT_EQ(gSrvClients[0].remoteBike, 0);
        ASSERT_EQ(gRaceSrv.entryCount, 0);
    }
}

// A server that saves replays records from the event's start and writes
// each session's part of the recording when the session ends.
TEST_F(SrvResultsTest, SessionReplayIsWrittenAndReadsBack)
{
    for (int op = EC_REC_CREATE; op <= EC_REC_READ_HEADER; ++op)
        FakeEnginePassThrough(op);
    gSrvRecordReplay = 1;
    gDedSettings.replaySave = 1;
    gDedSettings.replayBufferMb = 10;
    StrCopy(gDedSettings.replayDir, sizeof gDedSettings.replayDir, "replays/");
    // A testing day's replay is marked as one, as the client's is: its readers
    // show sessions and timing only for the race record's kinds.
    gSrvEvent.eventKind = EVENT_TESTING_DAY;
    RaceSrvInitTestingDay("Open Test", 0);
    ASSERT_EQ(SrvPrepareSessionTrack(0), 0);
    ASSERT_NE(gRplStream, 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(RplFlushRiders(), 0);
    ASSERT_EQ(RplSeek(30), 0);
    int kind = 0;
    RplGetEventKind(&kind);
    EXPECT_EQ(kind, RACE_KIND_TESTING_DAY);
    RplReset();
    gSrvEvent.eventKind = EVENT_RACE_WEEKEND;
    ASSERT_EQ(RaceDriverInitEvent(), 0);
    ASSERT_EQ(SrvPrepareSessionTrack(0), 0);
    ASSERT_NE(gRplStream, 0);
    // The server's frames, as far as the file cares.
    for (int i = 0; i < 70; ++i)
        ASSERT_EQ(RplFlushRiders(), 0);
    Entries();
    Practice();
    EXPECT_EQ(SrvSaveResults(0), 0);
    const std::string name = std::string(kStamp) + "-practice-morvalepark.rpy";
    ASSERT_EQ(Files("replays"), std::vector<std::string>{name});
    ReplaySummary summary;
    ASSERT_EQ(RplReadHeader(("replays/" + name).c_str(), &summary), 0);
    EXPECT_STREQ(summary.track, "morvalepark");
    EXPECT_STREQ(summary.layout, "");
    EXPECT_EQ(summary.lengthSeconds, 2);
}

// A return to waiting keeps the surface of a persistent event; the first
// session of an event starts from the saved layers.
TEST_F(SrvResultsTest, SessionTrackKeepsOrResetsTheSurface)
{
    const struct {
        int restart;
        int keep;
        int resets;
    } cases[] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 0}};
    for (const auto& c : cases) {
        const int before = FakeEngineCountOf(EC_PHY_TRACK_RESET_GROOVE);
        const int marbles = FakeEngineCountOf(EC_PHY_TRACK_RESET_MARBLES);
        EXPECT_EQ(c.restart ? SrvRestartSessionTrack(c.keep) : SrvPrepareSessionTrack(c.keep), 0);
        EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_RESET_GROOVE) - before, c.resets);
        EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_RESET_MARBLES) - marbles, c.resets);
    }
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_LOAD_GROOVE), 0) << "only the player's own testing day loads a layer";
}

} // namespace
