// Tyre-set types and tyre-set files: the demo car's file as written, sections
// matched to their types by id, the lists' ends, the named sets, a wheel's
// tyre and record, and the files refused with every file closed.
#include "engine/vehicles/tyre_sets.h"

#include "tests/engine/vehicles/tyre_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kDemoTyres = std::string(MORVALE_SOURCE_DIR "/data/cars/demo2000/tyres/tyresets.cfg");

// Tests work in two steps on one shared record: Declare or DeclareDryWet empties it and reads the
// types, then Load or CarLoadTyreSets fills those types with tyres, stagger lists and wheel
// choices. The order matters, because a load with no declared types is refused.
class TyreSetsTest : public TyreFileTest {
protected:
    void SetUp() override
    {
        TyreFileTest::SetUp();
        sets_ = std::make_unique<VehTyreSets>();
        // Each file is named after the id inside it, so a.cfg holds tyre "a". A case can then
        // provoke a mismatch just by pairing id c with d.cfg.
        for (const char* id : {"a", "b", "c", "d", "e"})
            WriteCfg(std::string(id) + ".cfg", TyreLines(id));
    }

    // Declares the types as a data file does: 0 when read.
    int Declare(const std::vector<std::string>& lines)
    {
        *sets_ = VehTyreSets{};
        // The record was emptied first, so a test can declare several times without types or tyres
        // from an earlier call showing through.
        WriteCfg("data.cfg", lines);
        int h = 0;
        if (CfgOpen(&h, "data.cfg") != 0)
            return 1;
        // The result is kept until the handle is closed, so a refused declaration does not leave a
        // file slot in use and upset the later AllCfgSlotsFree checks.
        const int rc = VehReadTyreSetTypes(h, sets_.get());
        CfgClose(h);
        return rc;
    }

    // Two types, dry and wet, dry the default.
    void DeclareDryWet()
    {
        // A fatal assertion returns only from this helper, not from the test that called it, and
        // gtest allows it only in a function returning void.
        ASSERT_EQ(Declare({"tyresettype0/id = dry", "tyresettype0/name = Dry", "tyresettype0/numsets = 3",
                           "tyresettype1/id = wet", "tyresettype1/name = Wet", "tyresettype1/numsets = 2"}),
                  0);
    }

    // A tyre-set file whose section s holds type id with tyres a (and b).
    static std::vector<std::string> Section(int s, const char* id, bool twoTyres = true)
    {
        // The number s is the section's place in the file, not the index of the declared type; the
        // two are tied together by id alone.
        const std::string p = "tyresettype" + std::to_string(s) + "/";
        std::vector<std::string> lines = {p + "id = " + id, p + "tyre0/id = a", p + "tyre0/params = a.cfg"};
        if (twoTyres) {
            lines.push_back(p + "tyre1/id = b");
            lines.push_back(p + "tyre1/params = b.cfg");
        }
        return lines;
    }

    // Needs a declaration beforehand, as it fills the types already in sets_. With staggers at 0
    // the file's stagger keys are not used.
    int Load(const std::vector<std::string>& lines, int wheels = 4, int staggers = 1)
    {
        WriteCfg("sets.cfg", lines);
        return VehLoadTyreSets(sets_.get(), "sets.cfg", wheels, staggers);
    }

    std::unique_ptr<VehTyreSets> sets_;
};

TEST_F(TyreSetsTest, DemoCarTyreSetsLoadAsWritten)
{
    DeclareDryWet();
    ASSERT_EQ(CarLoadTyreSets(sets_.get(), kDemoTyres.c_str(), 4), 0);
    EXPECT_STREQ(sets_->tyresId, "demo2000_tyres");
    // This refers into sets_ and is not a copy, so the change of stagger choice further down is
    // seen through it.
    const VehTyreSetType& dry = sets_->types[0];
    EXPECT_EQ(dry.fileIndex, 0);
    ASSERT_EQ(dry.tyreCount, 2);
    EXPECT_STREQ(dry.tyres[0].id, "slick_f");
    EXPECT_EQ(dry.tyres[1].mf.Fz0, 2400.0f);
    EXPECT_EQ(dry.stagger.count, 2);
    // The list turns a choice into a tyre index: choice 0 fits tyre 1, the rear slick, and choice
    // 1 fits tyre 0, the front one.
    EXPECT_EQ(dry.stagger.tyre[0], 1);
    EXPECT_EQ(dry.stagger.tyre[1], 0);
    EXPECT_EQ(dry.stagger.defaultChoice, 0);
    EXPECT_EQ(dry.stagger.current, 0);
    // -1 means the wheel has no fixed tyre and takes the one picked by the current stagger choice.
    const int wheels[] = {0, 0, -1, -1};
    for (int w = 0; w < 4; w++)
        EXPECT_EQ(dry.wheelTyre[w], wheels[w]) << w;
    const VehTyreSetType& wet = sets_->types[1];
    EXPECT_EQ(wet.fileIndex, 1);
    ASSERT_EQ(wet.tyreCount, 1);
    EXPECT_STREQ(wet.tyres[0].compound.name, "Rain");
    EXPECT_EQ(wet.stagger.count, 0);
    EXPECT_TRUE(AllCfgSlotsFree());

    // The rear wheels follow the stagger choice; so do their records, one
    // per choice.
    EXPECT_EQ(VehWheelTyre(&dry, 0), 0);
    EXPECT_EQ(VehWheelTyre(&dry, 2), 1);
    // A fixed wheel owns one record and a stagger wheel one per choice: 1 + 1 + 2 + 2 = 6.
    EXPECT_EQ(VehTyreRecordCount(&dry, 4), 6);
    // Records lie in wheel order: wheels 0 and 1 have records 0 and 1, wheel 2 has 2 and 3, wheel
    // 3 has 4 and 5. The current choice is added to the wheel's first record, so choice 0 gives 2
    // and 4, and choice 1 gives 3 and 5.
    EXPECT_EQ(VehTyreRecordIndex(&dry, 2), 2);
    EXPECT_EQ(VehTyreRecordIndex(&dry, 3), 4);
    sets_->types[0].stagger.current = 1;
    EXPECT_EQ(VehWheelTyre(&dry, 3), 0);
    EXPECT_EQ(VehTyreRecordIndex(&dry, 2), 3);
    EXPECT_EQ(VehTyreRecordIndex(&dry, 3), 5);
    EXPECT_EQ(VehTyreRecordCount(&wet, 4), 4);
}

// Reset and wear reach every record of a set by its type's count (the dry
// type's two stagger wheels own two records each) and no record beyond; an
// empty stagger list leaves its wheel one record of its own.
TEST_F(TyreSetsTest, SetStateReachesEveryRecordOfTheSet)
{
    DeclareDryWet();
    ASSERT_EQ(CarLoadTyreSets(sets_.get(), kDemoTyres.c_str(), 4), 0);
    const VehTyreSetType& dry = sets_->types[0];
    auto slot = std::make_unique<VehTyreSetSlot>();
    // Nonzero values go into every record first, so that a cleared record can be told from an
    // untouched one.
    for (VehTyreRecord& r : slot->records)
        r = VehTyreRecord{{50.0, 51.0, 52.0}, {0.5, 0.5, 0.5}, {7.0, 7.0}};
    ASSERT_EQ(VehTyreSetRecords(&dry, 4), 6);
    EXPECT_EQ(VehTyreSetReset(slot.get(), &dry, 4), 0);
    // Goes one record past the set's six, so a reset that ran too far would show at index 6. The
    // spare values stay at 7 in all of them, as a reset clears only temperature and wear.
    for (int r = 0; r < 7; r++) {
        const double left = r < 6 ? 0.0 : 0.5;
        EXPECT_EQ(slot->records[r].wear[2], left) << r;
        EXPECT_EQ(slot->records[r].temperature[0], r < 6 ? 0.0 : 50.0) << r;
        EXPECT_EQ(slot->records[r].spare[1], 7.0) << r;
    }
    // Three wear values for each of the six records. They all differ, so a value stored in the
    // wrong place is noticed.
    float wear[18];
    for (int i = 0; i < 18; i++)
        wear[i] = 0.01f * static_cast<float>(i + 1);
    EXPECT_EQ(VehTyreSetWear(slot.get(), &dry, 4, wear), 0);
    // Value k of record r comes from wear[3 * r + k]: 3 * 5 + 2 = 17 here and 3 * 4 + 0 = 12
    // below. Widening a float to double is exact, so equality is safe to use.
    EXPECT_EQ(slot->records[5].wear[2], static_cast<double>(wear[17]));
    EXPECT_EQ(slot->records[4].wear[0], static_cast<double>(wear[12]));
    EXPECT_EQ(slot->records[6].wear[0], 0.5);
    EXPECT_EQ(slot->records[4].temperature[0], 0.0);

    // The copy keeps -1 for wheels 2 and 3 but loses the list, so they drop from two records each
    // to one and wheel 3 moves from record 4 to 3.
    VehTyreSetType plain = dry;
    plain.stagger = VehStaggerList{};
    EXPECT_EQ(VehTyreSetRecords(&plain, 4), 4);
    EXPECT_EQ(VehTyreRecordIndex(&plain, 2), 2);
    EXPECT_EQ(VehTyreRecordIndex(&plain, 3), 3);
}

TEST_F(TyreSetsTest, SectionsFillTheTypeOfTheirIdWhateverTheOrder)
{
    DeclareDryWet();
    // The sections come in another order than the types: "WET" matches wet despite its case,
    // "elsewhere" matches no type and is passed over without a refusal, and dry is found last, in
    // section 2.
    std::vector<std::string> lines = {"id = set"};
    for (const auto& l : Section(0, "WET", false))
        lines.push_back(l);
    for (const auto& l : Section(1, "elsewhere"))
        lines.push_back(l);
    for (const auto& l : Section(2, "dry"))
        lines.push_back(l);
    ASSERT_EQ(Load(lines), 0);
    EXPECT_EQ(sets_->types[0].fileIndex, 2);
    EXPECT_EQ(sets_->types[0].tyreCount, 2);
    EXPECT_EQ(sets_->types[1].fileIndex, 0);
    EXPECT_EQ(sets_->types[1].tyreCount, 1);
}

TEST_F(TyreSetsTest, ListsEndAtTheFirstGap)
{
    DeclareDryWet();
    std::vector<std::string> lines = {"id = set"};
    for (const auto& l : Section(0, "dry"))
        lines.push_back(l);
    for (const auto& l : Section(1, "wet"))
        lines.push_back(l);
    // The wet type's third tyre has an id but no parameter file; a fourth is
    // never reached. The dry type's stagger list ends at its second entry.
    for (const char* l :
         {"tyresettype1/tyre2/id = c", "tyresettype1/tyre3/id = d", "tyresettype1/tyre3/params = d.cfg",
          "tyresettype0/stagger0/tyre = 1", "tyresettype0/stagger1/tyre = 0", "tyresettype0/stagger3/tyre = 1",
          "tyresettype0/staggersetting = 1", "tyresettype0/wheel3/tyre = -1"})
        lines.push_back(l);
    ASSERT_EQ(Load(lines), 0);
    // d.cfg exists and matches its id, so only the gap before it keeps the fourth tyre out.
    EXPECT_EQ(sets_->types[1].tyreCount, 2);
    EXPECT_EQ(sets_->types[0].stagger.count, 2);
    // Loading also makes the default the current choice, so wheel 3 with its -1 takes entry 1 of
    // the list, which is tyre 0.
    EXPECT_EQ(sets_->types[0].stagger.current, 1);
    EXPECT_EQ(VehWheelTyre(&sets_->types[0], 3), 0);
    // Missing wheel keys give tyre 0.
    EXPECT_EQ(sets_->types[1].wheelTyre[2], 0);
}

TEST_F(TyreSetsTest, WithoutStaggerKeysAStaggerWheelTakesTyreZero)
{
    DeclareDryWet();
    std::vector<std::string> lines = {"id = set"};
    for (const auto& l : Section(0, "dry"))
        lines.push_back(l);
    for (const char* l : {"tyresettype0/stagger0/tyre = 1", "tyresettype0/staggersetting = 5",
                          "tyresettype0/wheel1/tyre = -1", "tyresettype0/wheel2/tyre = 1"})
        lines.push_back(l);
    // With staggers off, the setting of 5 does no harm, whereas a default beyond an empty list is
    // refused when they are on.
    ASSERT_EQ(Load(lines, 4, 0), 0);
    const VehTyreSetType& dry = sets_->types[0];
    EXPECT_EQ(dry.stagger.count, 0);
    EXPECT_EQ(VehWheelTyre(&dry, 1), 0);
    EXPECT_EQ(VehWheelTyre(&dry, 2), 1);
    // An empty list still gives its wheel a record of its own.
    EXPECT_EQ(VehTyreRecordCount(&dry, 4), 4);
    // Wheel 1 is the stagger wheel here; had it been given no record, wheel 2 would land on 1.
    EXPECT_EQ(VehTyreRecordIndex(&dry, 2), 2);
}

TEST_F(TyreSetsTest, RefusedTyreSetFilesCloseEveryFile)
{
    const std::string longId(40, 'i');
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        int wheels = 4;
    };
    // Ten choices on six stagger wheels need 10 * 6 = 60 records. Every entry names tyre 0, which
    // exists, so it is the total that is refused.
    std::vector<std::string> allStagger;
    for (int k = 0; k < 10; k++)
        allStagger.push_back("tyresettype0/stagger" + std::to_string(k) + "/tyre = 0");
    for (int w = 0; w < 6; w++)
        allStagger.push_back("tyresettype0/wheel" + std::to_string(w) + "/tyre = -1");
    // The dry section added to each row has tyres 0 and 1 only. Index 2 is therefore the next free
    // place for a faulty tyre and the first invalid one for a wheel or stagger entry.
    const Case cases[] = {
        {"a tyre whose file names another id", {"tyresettype0/tyre2/id = c", "tyresettype0/tyre2/params = d.cfg"}},
        {"a tyre whose file is missing", {"tyresettype0/tyre2/id = c", "tyresettype0/tyre2/params = none.cfg"}},
        {"a tyre id longer than its field", {"tyresettype0/tyre2/id = " + longId, "tyresettype0/tyre2/params = c.cfg"}},
        {"a wheel naming a third tyre", {"tyresettype0/wheel1/tyre = 2"}},
        {"a wheel index below -1", {"tyresettype0/wheel0/tyre = -2"}},
        {"a stagger entry naming no tyre", {"tyresettype0/stagger0/tyre = 2"}},
        {"a stagger default past its list", {"tyresettype0/stagger0/tyre = 1", "tyresettype0/staggersetting = 1"}},
        {"a stagger default for an empty list", {"tyresettype0/staggersetting = 1"}},
        {"a negative stagger default", {"tyresettype0/staggersetting = -1"}},
        {"60 tyre records in a set", allStagger, 6},
        {"no wheels", {}, 0},
        {"seven wheels", {}, 7},
        {"a tyre-set file id longer than its field", {"id = " + longId}},
        {"a section id longer than a type id", {"tyresettype1/id = " + std::string(120, 'w')}},
    };
    for (const Case& c : cases) {
        DeclareDryWet();
        // The row's own lines must come first. The row with the overlong file id also gets "id =
        // set" after it, and is refused only if the first of two equal keys is the one read.
        std::vector<std::string> lines = c.extra;
        lines.push_back("id = set");
        for (const auto& l : Section(0, "dry"))
            lines.push_back(l);
        EXPECT_EQ(Load(lines, c.wheels), 1) << c.name;
        EXPECT_TRUE(AllCfgSlotsFree()) << c.name;
    }

    // The default type left without tyres: the wet type is the default and
    // the file fills only the dry one.
    ASSERT_EQ(Declare({"tyresettype0/id = dry", "tyresettype0/name = Dry", "tyresettype1/id = wet",
                       "tyresettype1/name = Wet", "tyresettypesetting = 1"}),
              0);
    std::vector<std::string> lines = {"id = set"};
    for (const auto& l : Section(0, "dry"))
        lines.push_back(l);
    EXPECT_EQ(Load(lines), 1);
    // No type at all.
    ASSERT_EQ(Declare({}), 0);
    EXPECT_EQ(Load(lines), 1);
    EXPECT_EQ(VehLoadTyreSets(sets_.get(), "missing.cfg", 4, 1), 1);
    // The refused load carried "id = set", so an id stored ahead of the last check would be
    // visible here.
    EXPECT_STREQ(sets_->tyresId, "");
    EXPECT_TRUE(AllCfgSlotsFree());
}

TEST_F(TyreSetsTest, DeclaredTypesAndTheirSets)
{
    // A type without a name ends the list; the sets are named in type order.
    ASSERT_EQ(Declare({"tyresettype0/id = soft", "tyresettype0/name = Soft", "tyresettype0/numsets = 2",
                       "tyresettype1/id = wet", "tyresettype1/name = Wet", "tyresettype1/numsets = 1",
                       "tyresettype2/id = inter", "tyresettype3/id = hard", "tyresettype3/name = Hard",
                       "tyresettypesetting = 1"}),
              0);
    EXPECT_EQ(sets_->typeCount, 2);
    EXPECT_EQ(sets_->typeDefault, 1);
    EXPECT_EQ(sets_->typeCurrent, 1);
    auto slots = std::make_unique<VehTyreSetSlots>();
    ASSERT_EQ(CarBuildTyreSetSlots(sets_.get(), slots.get()), 0);
    // Sets are numbered from 1 within their type, so two Soft and one Wet give three slots, and
    // the first set of type 1 is at index 2, after the two of type 0.
    ASSERT_EQ(slots->count, 3);
    const char* names[] = {"Soft 1", "Soft 2", "Wet 1"};
    for (int k = 0; k < 3; k++) {
        EXPECT_STREQ(slots->slots[k].name, names[k]);
        EXPECT_EQ(slots->slots[k].typeIndex, k < 2 ? 0 : 1);
    }
    EXPECT_EQ(VehFirstTyreSet(sets_.get(), 0), 0);
    EXPECT_EQ(VehFirstTyreSet(sets_.get(), 1), 2);

    // 12 and 13 sets fill the list; one more set, a negative count, a default
    // naming no type or an over-long id are refused.
    ASSERT_EQ(Declare({"tyresettype0/id = a", "tyresettype0/name = A", "tyresettype0/numsets = 12",
                       "tyresettype1/id = b", "tyresettype1/name = B", "tyresettype1/numsets = 13"}),
              0);
    ASSERT_EQ(CarBuildTyreSetSlots(sets_.get(), slots.get()), 0);
    EXPECT_EQ(slots->count, 25);
    // Slots 0 to 11 belong to A and 12 to 24 to B, so the last slot is B's thirteenth.
    EXPECT_STREQ(slots->slots[24].name, "B 13");
    const std::string longName(150, 'n');
    ASSERT_EQ(Declare({"tyresettype0/id = a", "tyresettype0/name = " + longName}), 0);
    // A name that is too long is cut to 99 characters, while an id that is too long is refused, as
    // the last row below shows.
    EXPECT_EQ(std::string(sets_->types[0].name), longName.substr(0, 99));
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    const Case refused[] = {
        {"26 sets",
         {"tyresettype0/id = a", "tyresettype0/name = A", "tyresettype0/numsets = 13", "tyresettype1/id = b",
          "tyresettype1/name = B", "tyresettype1/numsets = 13"}},
        {"negative sets", {"tyresettype0/id = a", "tyresettype0/name = A", "tyresettype0/numsets = -1"}},
        {"default past the list", {"tyresettype0/id = a", "tyresettype0/name = A", "tyresettypesetting = 1"}},
        {"negative default", {"tyresettype0/id = a", "tyresettype0/name = A", "tyresettypesetting = -1"}},
        {"id longer than its field", {"tyresettype0/id = " + std::string(100, 'i'), "tyresettype0/name = A"}},
    };
    // The total of sets is checked while the types are read, so 13 + 13 = 26 fails here already,
    // before any slots are built.
    for (const Case& c : refused)
        EXPECT_EQ(Declare(c.lines), 1) << c.name;
}

} // namespace
