#pragma once

#include <string_view>

namespace vesk::schematest
{

// A small library that meets every rule, for the rule cases to build on. Lookup ids follow the
// seeding order: length_unit mm 1, cm 2, in 3; mic_slot grille_a 1 to grille_d 4, room 5, rear 6;
// cab_back closed 1, open 2; take_source capture 1, file_import 2; audio_role raw 1, ir 2;
// sample_format f32le 1; mic_model 1 "Shure SM57", 2 "Shure SM58"; speaker_model 1 "V30";
// cab_model 1 "Orange PPC212V", 2 "Orange PPC212".
//
// session 1 "Cab A" (our own): rigs 1 (open back), 2 (closed back), 3 (states no back); a scan on
//   grille_a; take 1 (#1, capture on rig 1, with a sweep) with channel 1 (grille_a, measured, an
//   IR of 4 frames at 48 kHz with its bytes) and channel 2 (room); take 2 (#2, file import) with
//   channel 3 (an imported IR); mix 1 "Blend" (the guitarist's) on take 1 with a strip on
//   channel 1 and a master.
// session 2 "Opened pack": its pack origin and a spelling of mic 1; rig 4 (open back); take 3
//   (#1, capture) with channels 4 and 5 (grille_a, grille_b); mix 2 "Author" (the author's) with a
//   strip on channel 4 and its master.
// session 3 "Made packs": its pack card at revision 2.
// session 4 "Spare": nothing.
// DI sample 1 "Riff": stereo, 3 frames, with its 24 bytes.
inline constexpr std::string_view kLibraryRows = R"SQL(
INSERT INTO session (name, author, distance_unit_id) VALUES ('Cab A', 'Ann', 2);
INSERT INTO session (name, author, distance_unit_id) VALUES ('Opened pack', 'Bob', 3);
INSERT INTO session (name, author, distance_unit_id) VALUES ('Made packs', 'Ann', 2);
INSERT INTO session (name, author, distance_unit_id) VALUES ('Spare', 'Ann', 2);
INSERT INTO rig (session_id, cab_back_id) VALUES (1, 2);
INSERT INTO rig (session_id, cab_back_id) VALUES (1, 1);
INSERT INTO rig (session_id) VALUES (1);
INSERT INTO rig (session_id, cab_back_id) VALUES (2, 2);
INSERT INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm) VALUES (1, 1, 0.0, 5.0, 5.0);
INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface, rig_id) VALUES (1, 1, 1, 1700000000000, '0.1.0', 'Interface X', 1);
INSERT INTO take (session_id, number, source_id, captured_at, app_version) VALUES (1, 2, 2, 1700000000000, '0.1.0');
INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface, rig_id) VALUES (2, 1, 1, 1700000000000, '0.1.0', 'Interface Y', 4);
INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (1, 20.0, 20000.0, 5.0, 1.0);
INSERT INTO take_channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, aim_deg, angle_deg, input_channel) VALUES (1, 1, 1, 1, 25.0, 0.0, 0.0, 1);
INSERT INTO take_channel (take_id, ordinal, slot_id, mic_model_id, distance_mm, distance_unit_id, input_channel) VALUES (1, 2, 5, 2, 1000.0, 2, 2);
INSERT INTO take_channel (take_id, ordinal, source_file_name) VALUES (2, 1, 'cab.wav');
INSERT INTO take_channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, aim_deg, angle_deg, input_channel) VALUES (3, 1, 1, 1, 10.0, 0.0, 90.0, 1);
INSERT INTO take_channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, aim_deg, angle_deg, input_channel) VALUES (3, 2, 2, 1, 60.0, 15.0, 180.0, 2);
INSERT INTO channel_measurement (channel_id, gate_peak_dbfs, gate_snr, snr_db, latency_samples, delay_samples, clip_run, ir_len) VALUES (1, -6.0, 40.0, 60.0, 256, 12, 0, 24000);
INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES (1, 2, 1, 48000, 4);
INSERT INTO audio_data (audio_id, samples) VALUES (1, zeroblob(16));
INSERT INTO mix (take_id, name, from_pack) VALUES (1, 'Blend', 0);
INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) VALUES (1, 1, 1, 0.0, 0.0, 0.0, 0, 0, 0, 80.0, 24, 0, 8000.0, 12);
INSERT INTO mix_master (mix_id, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) VALUES (1, 0.0, 0, 80.0, 24, 0, 8000.0, 12);
INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, made_with_version, made_at, file_name) VALUES (2, zeroblob(32), zeroblob(16), 1, 'Pack', 'Bob', 'CC BY 4.0', '0.1.0', 1700000000000, 'Pack.cabpack');
INSERT INTO pack_mic_spelling (session_id, mic_model_id, name) VALUES (2, 1, 'shure sm57');
INSERT INTO mix (take_id, name, from_pack) VALUES (3, 'Author', 1);
INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) VALUES (2, 4, 3, -3.0, 0.0, 0.5, 0, 0, 1, 100.0, 12, 1, 6000.0, 24);
INSERT INTO mix_master (mix_id, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) VALUES (2, -1.0, 0, 80.0, 24, 0, 8000.0, 12);
INSERT INTO pack_card (session_id, pack_uid, title, licence, last_revision) VALUES (3, zeroblob(16), 'My pack', 'CC0', 2);
INSERT INTO di_sample (name, format_id, channels, sample_rate, frames) VALUES ('Riff', 1, 2, 48000, 3);
INSERT INTO di_sample_data (di_sample_id, samples) VALUES (1, zeroblob(24));
)SQL";

} // namespace vesk::schematest
