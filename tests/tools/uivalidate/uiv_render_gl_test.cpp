// --render on the generated kit: a PNG of each dialog, each a whole picture
// with something drawn in it.
#include "tools/uivalidate/uivalidate.h"

#include "tests/support/temp_folder.h"

#include <zlib.h>

#include <set>

namespace {
// Renders the generated kit's dialogs once with UivRender and checks the result in two steps: the
// written paths against a fixed set of names, then the bytes of one picture. That picture is taken
// apart by fixed offsets, with Be32 reading its big-endian numbers, so each check rests on the
// chunk layout confirmed by the ones before it. The fixture adds nothing to TempFolderTest; it
// only gives the test its own name.
class UivRenderGl : public TempFolderTest {};

// Reads four bytes as one number, most significant first, the order PNG uses for lengths, sizes
// and checksums. The bytes 00 00 05 00 give 0x500, or 1280. The caller must make sure that at + 3
// lies inside the string, since operator[] does no check.
uint32_t Be32(const std::string& s, size_t at)
{
    // The cast to uint8_t comes before the shift because plain char may be signed: a byte of 0xAE
    // would otherwise widen to a negative int, and its sign bits would swamp the higher bytes in
    // the OR.
    return static_cast<uint8_t>(s[at]) << 24 | static_cast<uint8_t>(s[at + 1]) << 16 |
           static_cast<uint8_t>(s[at + 2]) << 8 | static_cast<uint8_t>(s[at + 3]);
}
} // namespace

// A dialog added to the kit, removed from it or renamed changes the set of files, so the list of
// names below has to change with it.
TEST_F(UivRenderGl, EachDialogBecomesAPictureWithItsItemsDrawn)
{
    std::vector<std::string> written;
    std::string error;
    // The pictures go to the folder ".", so the paths come back with a "./" prefix, while Read
    // below takes the bare name. A failure stops the test here, since the later checks mean
    // nothing without the files.
    ASSERT_EQ(UivRender(MORVALE_BINARY_DIR "/generated/ui/ui.ui", ".", &written, &error), 0) << error;
    // Both sides are sets, so the order of writing does not matter, while a missing and an extra
    // picture fail alike. The names keep the case of the dialog, as in IDD_SPLASH.
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()),
              (std::set<std::string>{"./idd_profiles.png",
                                     "./idd_profilemodify.png",
                                     "./idd_profiledeleteconfirm.png",
                                     "./idd_garage.png",
                                     "./idd_garage_general.png",
                                     "./idd_garage_general2.png",
                                     "./idd_garage_suspensions.png",
                                     "./idd_garage_suspensions2.png",
                                     "./idd_garage_drivetrain.png",
                                     "./idd_garage_drivetrain2.png",
                                     "./idd_garage_drivetrain3.png",
                                     "./idd_garage_others.png",
                                     "./idd_garage_others2.png",
                                     "./idd_garage_ecu.png",
                                     "./idd_setup_copyfrom.png",
                                     "./idd_export_save.png",
                                     "./idd_export_overwrite.png",
                                     "./main_menu.png",
                                     "./exit_confirm.png",
                                     "./idd_corruptedpaints.png",
                                     "./idd_bestlaps.png",
                                     "./idd_bestoverall.png",
                                     "./idd_bikeinfo.png",
                                     "./idd_bikechoose.png",
                                     "./idd_bikechoose2.png",
                                     "./connection_dialog.png",
                                     "./idd_datamismatch.png",
                                     "./idd_home.png",
                                     "./idd_photo.png",
                                     "./idd_dummy.png",
                                     "./idd_viewer.png",
                                     "./idd_multi_pit.png",
                                     "./idd_race_info.png",
                                     "./idd_race_results.png",
                                     "./idd_track_info_pit.png",
                                     "./idd_race_entries.png",
                                     "./idd_race_startinggrid.png",
                                     "./idd_race_classification.png",
                                     "./idd_race_practice.png",
                                     "./idd_race_analysis.png",
                                     "./idd_race_ideallaptime.png",
                                     "./idd_race_penalties.png",
                                     "./idd_raceexit.png",
                                     "./idd_testingday_pit.png",
                                     "./idd_testingday_info.png",
                                     "./idd_testingday_results.png",
                                     "./idd_input_options.png",
                                     "./idd_input2_options.png",
                                     "./idd_input3_options.png",
                                     "./idd_wait_control.png",
                                     "./idd_calibration.png",
                                     "./idd_options.png",
                                     "./idd_options_confirm.png",
                                     "./idd_switch.png",
                                     "./testing_pit.png",
                                     "./idd_eventinfo.png",
                                     "./idd_laps.png",
                                     "./idd_trainer.png",
                                     "./idd_trainer_save.png",
                                     "./idd_trainer_overwrite.png",
                                     "./idd_trainer_add.png",
                                     "./idd_testingexit.png",
                                     "./idd_track_image.png",
                                     "./idd_track_info.png",
                                     "./IDD_SPLASH.png",
                                     "./idd_testing_setup.png",
                                     "./idd_testing_set.png",
                                     "./idd_host_setup.png",
                                     "./idd_race_setup.png",
                                     "./idd_host_racesetup.png",
                                     "./idd_background.png",
                                     "./idd_chatswitch.png",
                                     "./idd_chat.png",
                                     "./idd_clients.png",
                                     "./idd_setupshare.png",
                                     "./idd_poll.png",
                                     "./idd_server_browser.png",
                                     "./idd_multi_lan.png",
                                     "./idd_multi_world.png",
                                     "./idd_serverinfo.png",
                                     "./idd_serverinfo2.png",
                                     "./idd_trackerror.png",
                                     "./idd_bikeserror.png",
                                     "./idd_password.png",
                                     "./idd_graphic_options.png",
                                     "./idd_misc_options.png",
                                     "./idd_others_options.png",
                                     "./idd_confirm_replay_delete.png",
                                     "./idd_intro.png",
                                     "./idd_replay.png",
                                     "./idd_replay_classification.png",
                                     "./idd_replay_info.png",
                                     "./idd_replay_instant.png",
                                     "./idd_replay_name.png",
                                     "./idd_replay_overwrite.png",
                                     "./idd_replay_save.png",
                                     "./idd_replay_telemetry.png",
                                     "./idd_setup_defaultsaveconfirm.png",
                                     "./idd_setup_delete.png",
                                     "./idd_setup_export.png",
                                     "./idd_setup_export_overwrite.png",
                                     "./idd_setup_notes.png",
                                     "./idd_setup_overwrite.png",
                                     "./idd_setup_save.png",
                                     "./idd_setup_saveconfirm.png",
                                     "./idd_setup_shared.png",
                                     "./idd_viewreplays.png",
                                     "./idd_gallery.png",
                                     "./testing_hud.png",
                                     "./test_panel.png",
                                     "./retire_confirm.png",
                                     "./idd_multi_hud.png",
                                     "./IDD_POLL_HUD.png",
                                     "./IDD_CHAT_HISTORY.png"}));
    // One picture stands for the rest: the others are checked by name alone.
    const std::string png = Read("idd_profiles.png");
    // 57 bytes is a PNG with an empty IDAT: 8 of signature, 25 for IHDR (4 length, 4 type, 13
    // data, 4 CRC), 12 of framing around the IDAT data and 12 for IEND. A larger file has pixel
    // data, and the fixed offsets below, up to 41, lie within the string.
    ASSERT_GT(png.size(), 57u);
    // The signature holds both \r\n and a lone \n, which a text-mode write on Windows would alter,
    // so this also shows that the file was written as binary.
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The first chunk starts at 8 with its length, which puts its type at 12 and its data at 16.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // Width and height are the first two fields of the IHDR data, four bytes each.
    const uint32_t w = Be32(png, 16), h = Be32(png, 20);
    // The 16:9 shape is tested by cross-multiplying, which avoids the rounding of an integer
    // division: 1280 by 720 gives 11520 on both sides.
    EXPECT_EQ(w * 9, h * 16);
    // One IDAT, its CRC right, inflating to h rows of a filter byte and w
    // RGBA texels; the dialog's panel makes more than one colour.
    ASSERT_EQ(png.substr(37, 4), "IDAT");
    // IHDR ends at 33 (16 + 13 of data + 4 of CRC), where the next chunk starts with its length. n
    // counts the data alone, without type or CRC.
    const uint32_t n = Be32(png, 33);
    // A PNG checksum covers the chunk's type and data but not its length, hence the start at 37
    // and the n + 4 bytes. The stored value follows the data, at 41 + n.
    EXPECT_EQ(Be32(png, 41 + n), crc32(0, reinterpret_cast<const Bytef*>(png.data() + 37), n + 4));
    // For 1280 by 720 this is 5121 * 720 = 3687120 bytes. The buffer has exactly the expected
    // size, so a stream that holds more fails to inflate.
    std::string raw(static_cast<size_t>(w * 4 + 1) * h, '\0');
    // uncompress takes this as the room available and overwrites it with the number of bytes
    // produced, so it has to be a variable apart from raw.size().
    uLongf rawSize = raw.size();
    ASSERT_EQ(
        uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(png.data() + 41), n),
        Z_OK);
    // A complete stream with too few bytes still returns Z_OK, only with a smaller count; this
    // comparison is what catches missing rows.
    EXPECT_EQ(rawSize, raw.size());
    std::set<uint32_t> colours;
    for (size_t i = 1; i + 4 <= raw.size(); i += 4)
        colours.insert(Be32(raw, i));
    EXPECT_GT(colours.size(), 10u);
    // IEND has no data, so the last 12 bytes are its length, type and CRC, and the type starts 8
    // from the end.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}
