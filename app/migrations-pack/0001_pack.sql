-- The pack file's schema, version 1.
--
-- A pack is written once into a fresh file and never changed. Its reader rebuilds a pristine store
-- from this script and requires every schema object of a pack, SQL text included, to equal it, so
-- a released script is frozen byte for byte: a new fact is a new numbered script. Every CREATE
-- statement stays within 4096 bytes, the longest SQL text the pack reader accepts.
--
-- The library's habits hold here: STRICT tables, booleans held to 0 or 1, created_at /
-- updated_at in Unix milliseconds set by the database with a _touch trigger each, the same text
-- bounds (see the library script), and refusals that read "<table>: <rule>". Unlike the library:
-- ids are plain INTEGER PRIMARY KEYs from 1 (no AUTOINCREMENT, so no sqlite_sequence); nothing is
-- guarded against change or deletion, since nothing is written after the pack is sealed; an IR is
-- always 32-bit IEEE-754 floats, little-endian, mono, no header; what the library leaves open as
-- "not stated yet" a pack states.


-- ---------------------------------------------------------------------------------------------
-- Lookups: the library's rows, found by code (or value) when a pack is imported.
-- ---------------------------------------------------------------------------------------------

-- What a rig is played with.
CREATE TABLE instrument (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE CHECK (code <> '' AND octet_length(code) <= 800 AND length(code) = octet_length(code) AND code NOT GLOB '*[^a-z0-9_]*'),
  label TEXT NOT NULL CHECK (label <> '' AND octet_length(label) <= 800),
  sort INTEGER NOT NULL,
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

INSERT INTO instrument (code, label, sort) VALUES
  ('guitar', 'guitar', 1),
  ('bass', 'bass', 2);

-- A separate cabinet or a combo amplifier.
CREATE TABLE enclosure (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE CHECK (code <> '' AND octet_length(code) <= 800 AND length(code) = octet_length(code) AND code NOT GLOB '*[^a-z0-9_]*'),
  label TEXT NOT NULL CHECK (label <> '' AND octet_length(label) <= 800),
  sort INTEGER NOT NULL,
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

INSERT INTO enclosure (code, label, sort) VALUES
  ('cabinet', 'cabinet', 1),
  ('combo', 'combo', 2);

-- A closed or an open back; a rear microphone needs an open one.
CREATE TABLE cab_back (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE CHECK (code <> '' AND octet_length(code) <= 800 AND length(code) = octet_length(code) AND code NOT GLOB '*[^a-z0-9_]*'),
  label TEXT NOT NULL CHECK (label <> '' AND octet_length(label) <= 800),
  sort INTEGER NOT NULL,
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

INSERT INTO cab_back (code, label, sort) VALUES
  ('closed', 'closed', 1),
  ('open', 'open', 2);

-- How the amplifier makes its gain.
CREATE TABLE amp_type (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE CHECK (code <> '' AND octet_length(code) <= 800 AND length(code) = octet_length(code) AND code NOT GLOB '*[^a-z0-9_]*'),
  label TEXT NOT NULL CHECK (label <> '' AND octet_length(label) <= 800),
  sort INTEGER NOT NULL,
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

INSERT INTO amp_type (code, label, sort) VALUES
  ('tube', 'tube', 1),
  ('solid_state', 'solid state', 2),
  ('hybrid', 'hybrid', 3);

-- The room a capture was taken in.
CREATE TABLE room_kind (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE CHECK (code <> '' AND octet_length(code) <= 800 AND length(code) = octet_length(code) AND code NOT GLOB '*[^a-z0-9_]*'),
  label TEXT NOT NULL CHECK (label <> '' AND octet_length(label) <= 800),
  sort INTEGER NOT NULL,
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

INSERT INTO room_kind (code, label, sort) VALUES
  ('untreated', 'untreated', 1),
  ('treated', 'treated', 2),
  ('iso_booth', 'iso booth', 3),
  ('bedroom', 'bedroom', 4),
  ('garage', 'garage', 5),
  ('live_room', 'live room', 6),
  ('studio', 'studio', 7);

-- The six microphone places. on_grille 1: placed by radius and aim on the grille; 0: the room or
-- the rear, which state only a distance.
CREATE TABLE mic_slot (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE CHECK (code <> '' AND octet_length(code) <= 800 AND length(code) = octet_length(code) AND code NOT GLOB '*[^a-z0-9_]*'),
  label TEXT NOT NULL CHECK (label <> '' AND octet_length(label) <= 800),
  sort INTEGER NOT NULL,
  on_grille INTEGER NOT NULL CHECK (on_grille IN (0, 1)),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

INSERT INTO mic_slot (code, label, sort, on_grille) VALUES
  ('grille_a', 'Grille A', 1, 1),
  ('grille_b', 'Grille B', 2, 1),
  ('grille_c', 'Grille C', 3, 1),
  ('grille_d', 'Grille D', 4, 1),
  ('room', 'Room', 5, 0),
  ('rear', 'Rear', 6, 0);

-- Units a distance is typed in; for_session 1 marks those a session, and so a pack, shows its
-- distances in.
CREATE TABLE length_unit (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE CHECK (code <> '' AND octet_length(code) <= 800 AND length(code) = octet_length(code) AND code NOT GLOB '*[^a-z0-9_]*'),
  label TEXT NOT NULL CHECK (label <> '' AND octet_length(label) <= 800),
  sort INTEGER NOT NULL,
  mm_per_unit REAL NOT NULL CHECK (mm_per_unit > 0.0),
  for_session INTEGER NOT NULL CHECK (for_session IN (0, 1)),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

INSERT INTO length_unit (code, label, sort, mm_per_unit, for_session) VALUES
  ('mm', 'mm', 1, 1.0, 0),
  ('cm', 'cm', 2, 10.0, 1),
  ('in', 'in', 3, 25.4, 1);

-- Speaker sizes in inches; rigs name the value itself.
CREATE TABLE speaker_size (
  id INTEGER PRIMARY KEY,
  inches REAL NOT NULL UNIQUE CHECK (inches > 0.0),
  label TEXT NOT NULL CHECK (label <> '' AND octet_length(label) <= 800),
  sort INTEGER NOT NULL,
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

INSERT INTO speaker_size (inches, label, sort) VALUES
  (6.5, '6.5"', 1),
  (8.0, '8"', 2),
  (10.0, '10"', 3),
  (12.0, '12"', 4),
  (15.0, '15"', 5),
  (18.0, '18"', 6);

-- The filter slopes the mixer's filters run, in dB per octave; strips and masters name the value.
CREATE TABLE filter_slope (
  id INTEGER PRIMARY KEY,
  db_per_octave INTEGER NOT NULL UNIQUE CHECK (db_per_octave > 0),
  label TEXT NOT NULL CHECK (label <> '' AND octet_length(label) <= 800),
  sort INTEGER NOT NULL,
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

INSERT INTO filter_slope (db_per_octave, label, sort) VALUES
  (6, '6 dB/oct', 1),
  (12, '12 dB/oct', 2),
  (24, '24 dB/oct', 3),
  (36, '36 dB/oct', 4),
  (48, '48 dB/oct', 5),
  (72, '72 dB/oct', 6),
  (96, '96 dB/oct', 7);


-- ---------------------------------------------------------------------------------------------
-- Catalogues: only the gear names the pack's rigs and channels use, unique without regard to
-- the case of A-Z; the import finds each in the library's catalogue the same way, or adds it.
-- ---------------------------------------------------------------------------------------------

-- Microphone models the channels name.
CREATE TABLE mic_model (
  id INTEGER PRIMARY KEY CHECK (id >= 1),
  name TEXT NOT NULL UNIQUE COLLATE NOCASE CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

-- Speaker models the rigs name.
CREATE TABLE speaker_model (
  id INTEGER PRIMARY KEY CHECK (id >= 1),
  name TEXT NOT NULL UNIQUE COLLATE NOCASE CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

-- Cabinet models the rigs name.
CREATE TABLE cab_model (
  id INTEGER PRIMARY KEY CHECK (id >= 1),
  name TEXT NOT NULL UNIQUE COLLATE NOCASE CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

-- Amplifier models the rigs name.
CREATE TABLE amp_model (
  id INTEGER PRIMARY KEY CHECK (id >= 1),
  name TEXT NOT NULL UNIQUE COLLATE NOCASE CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;


-- ---------------------------------------------------------------------------------------------
-- The pack's content.
-- ---------------------------------------------------------------------------------------------

-- The card, one row: uid names the pack across its revisions (a re-issue keeps the uid and raises
-- the revision).
CREATE TABLE pack (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  uid BLOB NOT NULL CHECK (length(uid) = 16),
  revision INTEGER NOT NULL CHECK (revision >= 1),
  title TEXT NOT NULL CHECK (title <> '' AND title = trim(title) AND length(title) <= 200 AND octet_length(title) <= 800),
  author TEXT NOT NULL CHECK (author <> '' AND author = trim(author) AND length(author) <= 200 AND octet_length(author) <= 800),
  distance_unit_id INTEGER NOT NULL REFERENCES length_unit (id) ON DELETE RESTRICT,
  licence TEXT NOT NULL CHECK (trim(licence) <> '' AND length(licence) <= 20000 AND octet_length(licence) <= 80000),
  credits TEXT CHECK (trim(credits) <> '' AND length(credits) <= 20000 AND octet_length(credits) <= 80000),
  notes TEXT CHECK (trim(notes) <> '' AND length(notes) <= 20000 AND octet_length(notes) <= 80000),
  made_with_version TEXT NOT NULL CHECK (made_with_version <> '' AND length(made_with_version) <= 200 AND octet_length(made_with_version) <= 800),
  made_at INTEGER NOT NULL CHECK (made_at > 0),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

CREATE INDEX pack_distance_unit_idx ON pack (distance_unit_id);

-- Every rig the pack's takes were shot with, every required field stated; speaker model, amp
-- model and room may be NULL (not stated).
CREATE TABLE rig (
  id INTEGER PRIMARY KEY CHECK (id >= 1),
  instrument_id INTEGER NOT NULL REFERENCES instrument (id) ON DELETE RESTRICT,
  enclosure_id INTEGER NOT NULL REFERENCES enclosure (id) ON DELETE RESTRICT,
  cab_model_id INTEGER NOT NULL REFERENCES cab_model (id) ON DELETE RESTRICT,
  speaker_model_id INTEGER REFERENCES speaker_model (id) ON DELETE RESTRICT,
  amp_model_id INTEGER REFERENCES amp_model (id) ON DELETE RESTRICT,
  amp_type_id INTEGER NOT NULL REFERENCES amp_type (id) ON DELETE RESTRICT,
  cab_back_id INTEGER NOT NULL REFERENCES cab_back (id) ON DELETE RESTRICT,
  room_kind_id INTEGER REFERENCES room_kind (id) ON DELETE RESTRICT,
  speaker_count INTEGER NOT NULL CHECK (speaker_count BETWEEN 1 AND 9),
  speaker_size_in REAL NOT NULL REFERENCES speaker_size (inches) ON DELETE RESTRICT,
  has_tweeter INTEGER NOT NULL CHECK (has_tweeter IN (0, 1)),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

CREATE INDEX rig_instrument_idx ON rig (instrument_id);

CREATE INDEX rig_enclosure_idx ON rig (enclosure_id);

CREATE INDEX rig_cab_model_idx ON rig (cab_model_id);

CREATE INDEX rig_speaker_model_idx ON rig (speaker_model_id);

CREATE INDEX rig_amp_model_idx ON rig (amp_model_id);

CREATE INDEX rig_amp_type_idx ON rig (amp_type_id);

CREATE INDEX rig_cab_back_idx ON rig (cab_back_id);

CREATE INDEX rig_room_kind_idx ON rig (room_kind_id);

CREATE INDEX rig_speaker_size_idx ON rig (speaker_size_in);

-- A captured take with its sweep folded in; it keeps the number its session gave it.
CREATE TABLE take (
  id INTEGER PRIMARY KEY CHECK (id >= 1),
  number INTEGER NOT NULL UNIQUE CHECK (number >= 1),
  name TEXT CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  captured_at INTEGER NOT NULL CHECK (captured_at > 0),
  app_version TEXT NOT NULL CHECK (app_version <> '' AND length(app_version) <= 200 AND octet_length(app_version) <= 800),
  interface TEXT NOT NULL CHECK (interface <> '' AND length(interface) <= 200 AND octet_length(interface) <= 800),
  rig_id INTEGER NOT NULL REFERENCES rig (id) ON DELETE RESTRICT,
  f1_hz REAL NOT NULL CHECK (f1_hz > 0.0),
  f2_hz REAL NOT NULL CHECK (f2_hz > f1_hz),
  sweep_s REAL NOT NULL CHECK (sweep_s > 0.0),
  tail_s REAL NOT NULL CHECK (tail_s > 0.0),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

CREATE INDEX take_rig_idx ON take (rig_id);

-- One microphone of a take: where it stood and what the capture gates measured. A grille
-- microphone has radius, position angle and aim; a room or rear one has none of them. Every
-- microphone states its distance. angle_deg comes before aim_deg here, unlike the library.
CREATE TABLE channel (
  id INTEGER PRIMARY KEY CHECK (id >= 1),
  take_id INTEGER NOT NULL REFERENCES take (id) ON DELETE CASCADE,
  ordinal INTEGER NOT NULL CHECK (ordinal >= 1),
  slot_id INTEGER NOT NULL REFERENCES mic_slot (id) ON DELETE RESTRICT,
  mic_model_id INTEGER NOT NULL REFERENCES mic_model (id) ON DELETE RESTRICT,
  radius_mm REAL CHECK (radius_mm BETWEEN 0.0 AND 10000.0),
  angle_deg REAL CHECK (angle_deg >= 0.0 AND angle_deg < 360.0),
  aim_deg REAL CHECK (aim_deg BETWEEN 0.0 AND 90.0),
  distance_mm REAL NOT NULL CHECK (distance_mm >= 0.0),
  distance_unit_id INTEGER NOT NULL REFERENCES length_unit (id) ON DELETE RESTRICT,
  input_channel INTEGER NOT NULL CHECK (input_channel >= 1),
  gate_peak_dbfs REAL NOT NULL,
  gate_snr REAL NOT NULL,
  snr_db REAL,
  latency_samples INTEGER NOT NULL,
  delay_samples INTEGER NOT NULL CHECK (delay_samples >= 0),
  clip_run INTEGER NOT NULL CHECK (clip_run >= 0),
  ir_len INTEGER NOT NULL CHECK (ir_len >= 0),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  UNIQUE (take_id, ordinal),
  UNIQUE (take_id, slot_id),
  UNIQUE (take_id, id)
) STRICT;

CREATE INDEX channel_slot_idx ON channel (slot_id);

CREATE INDEX channel_mic_model_idx ON channel (mic_model_id);

CREATE INDEX channel_distance_unit_idx ON channel (distance_unit_id);

-- A channel's impulse response at the capture rate, its full length: description and bytes in
-- one row, so the byte count is a CHECK that an integrity check verifies again. At most two
-- seconds (the capture makes half a second); 8 kHz to 384 kHz covers every interface rate.
CREATE TABLE ir (
  channel_id INTEGER PRIMARY KEY REFERENCES channel (id) ON DELETE CASCADE,
  sample_rate INTEGER NOT NULL CHECK (sample_rate BETWEEN 8000 AND 384000),
  frames INTEGER NOT NULL CHECK (frames >= 1),
  samples BLOB NOT NULL,
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  CHECK (frames <= 2 * sample_rate),
  CHECK (octet_length(samples) = frames * 4)
) STRICT;

-- The author's mixes, each by its name; every mix of a pack is the author's.
CREATE TABLE mix (
  id INTEGER PRIMARY KEY CHECK (id >= 1),
  take_id INTEGER NOT NULL REFERENCES take (id) ON DELETE CASCADE,
  name TEXT NOT NULL CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  UNIQUE (take_id, name),
  UNIQUE (id, take_id)
) STRICT;

-- One channel's settings in a mix, with the library's bounds. Both references carry take_id, so
-- a strip's channel belongs to its mix's take.
CREATE TABLE mix_strip (
  mix_id INTEGER NOT NULL,
  channel_id INTEGER NOT NULL,
  take_id INTEGER NOT NULL,
  gain_db REAL NOT NULL CHECK (gain_db BETWEEN -24.0 AND 6.0),
  phase_deg REAL NOT NULL CHECK (phase_deg BETWEEN -180.0 AND 180.0),
  shift_ms REAL NOT NULL CHECK (shift_ms BETWEEN -2.0 AND 2.0),
  solo INTEGER NOT NULL CHECK (solo IN (0, 1)),
  mute INTEGER NOT NULL CHECK (mute IN (0, 1)),
  hpf_on INTEGER NOT NULL CHECK (hpf_on IN (0, 1)),
  hpf_hz REAL NOT NULL CHECK (hpf_hz BETWEEN 20.0 AND 2000.0),
  hpf_slope_db INTEGER NOT NULL REFERENCES filter_slope (db_per_octave) ON DELETE RESTRICT,
  lpf_on INTEGER NOT NULL CHECK (lpf_on IN (0, 1)),
  lpf_hz REAL NOT NULL CHECK (lpf_hz BETWEEN 500.0 AND 20000.0),
  lpf_slope_db INTEGER NOT NULL REFERENCES filter_slope (db_per_octave) ON DELETE RESTRICT,
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  PRIMARY KEY (mix_id, channel_id),
  FOREIGN KEY (mix_id, take_id) REFERENCES mix (id, take_id) ON DELETE CASCADE,
  FOREIGN KEY (take_id, channel_id) REFERENCES channel (take_id, id) ON DELETE CASCADE
) STRICT;

CREATE INDEX mix_strip_mix_idx ON mix_strip (mix_id, take_id);

CREATE INDEX mix_strip_channel_idx ON mix_strip (take_id, channel_id);

CREATE INDEX mix_strip_hpf_slope_idx ON mix_strip (hpf_slope_db);

CREATE INDEX mix_strip_lpf_slope_idx ON mix_strip (lpf_slope_db);

-- A mix's master section.
CREATE TABLE mix_master (
  mix_id INTEGER PRIMARY KEY REFERENCES mix (id) ON DELETE CASCADE,
  gain_db REAL NOT NULL CHECK (gain_db BETWEEN -24.0 AND 6.0),
  hpf_on INTEGER NOT NULL CHECK (hpf_on IN (0, 1)),
  hpf_hz REAL NOT NULL CHECK (hpf_hz BETWEEN 20.0 AND 2000.0),
  hpf_slope_db INTEGER NOT NULL REFERENCES filter_slope (db_per_octave) ON DELETE RESTRICT,
  lpf_on INTEGER NOT NULL CHECK (lpf_on IN (0, 1)),
  lpf_hz REAL NOT NULL CHECK (lpf_hz BETWEEN 500.0 AND 20000.0),
  lpf_slope_db INTEGER NOT NULL REFERENCES filter_slope (db_per_octave) ON DELETE RESTRICT,
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

CREATE INDEX mix_master_hpf_slope_idx ON mix_master (hpf_slope_db);

CREATE INDEX mix_master_lpf_slope_idx ON mix_master (lpf_slope_db);

-- The seal, one row, written last: the SHA-256 over the pack's content. It names the pack and
-- catches damage; it proves nothing about who made it.
CREATE TABLE pack_seal (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  content_sha256 BLOB NOT NULL CHECK (length(content_sha256) = 32),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;


-- =============================================================================================
-- Triggers: the placement rules and the one rate a take, then "_touch". They guard rows as they
-- are inserted; the pack reader checks the same rules again on a file from outside.
-- =============================================================================================

-- ---------------------------------------------------------------------------------------------
-- Rules.
-- ---------------------------------------------------------------------------------------------

-- pack: a unit that does not exist counts as not offered.
CREATE TRIGGER pack_unit_insert BEFORE INSERT ON pack
WHEN NOT EXISTS (SELECT 1 FROM length_unit WHERE id = NEW.distance_unit_id AND for_session = 1)
BEGIN
  SELECT RAISE(ABORT, 'pack: the distance unit is not one a session is offered');
END;

CREATE TRIGGER pack_unit_update BEFORE UPDATE OF distance_unit_id ON pack
WHEN NOT EXISTS (SELECT 1 FROM length_unit WHERE id = NEW.distance_unit_id AND for_session = 1)
BEGIN
  SELECT RAISE(ABORT, 'pack: the distance unit is not one a session is offered');
END;

-- channel: a slot that does not exist counts as not a grille.
CREATE TRIGGER channel_radius_insert BEFORE INSERT ON channel
WHEN coalesce((SELECT on_grille FROM mic_slot WHERE id = NEW.slot_id), 0) <> (NEW.radius_mm IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'channel: a grille slot has a radius, any other placement has none');
END;

CREATE TRIGGER channel_radius_update BEFORE UPDATE OF slot_id, radius_mm ON channel
WHEN coalesce((SELECT on_grille FROM mic_slot WHERE id = NEW.slot_id), 0) <> (NEW.radius_mm IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'channel: a grille slot has a radius, any other placement has none');
END;

CREATE TRIGGER channel_aim_insert BEFORE INSERT ON channel
WHEN coalesce((SELECT on_grille FROM mic_slot WHERE id = NEW.slot_id), 0) <> (NEW.aim_deg IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'channel: a grille mic has an aim, a room or rear mic has none');
END;

CREATE TRIGGER channel_aim_update BEFORE UPDATE OF slot_id, aim_deg ON channel
WHEN coalesce((SELECT on_grille FROM mic_slot WHERE id = NEW.slot_id), 0) <> (NEW.aim_deg IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'channel: a grille mic has an aim, a room or rear mic has none');
END;

CREATE TRIGGER channel_angle_insert BEFORE INSERT ON channel
WHEN coalesce((SELECT on_grille FROM mic_slot WHERE id = NEW.slot_id), 0) <> (NEW.angle_deg IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'channel: a grille placement has a position angle, any other has none');
END;

CREATE TRIGGER channel_angle_update BEFORE UPDATE OF slot_id, angle_deg ON channel
WHEN coalesce((SELECT on_grille FROM mic_slot WHERE id = NEW.slot_id), 0) <> (NEW.angle_deg IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'channel: a grille placement has a position angle, any other has none');
END;

-- channel: a take whose rig states another back, or no rig at all, is not open.
CREATE TRIGGER channel_rear_insert BEFORE INSERT ON channel
WHEN EXISTS (SELECT 1 FROM mic_slot WHERE id = NEW.slot_id AND code = 'rear')
 AND NOT EXISTS (SELECT 1 FROM take
                 JOIN rig ON rig.id = take.rig_id
                 JOIN cab_back ON cab_back.id = rig.cab_back_id
                 WHERE take.id = NEW.take_id AND cab_back.code = 'open')
BEGIN
  SELECT RAISE(ABORT, 'channel: a rear mic needs an open back, and the take''s rig does not say it is open');
END;

CREATE TRIGGER channel_rear_update BEFORE UPDATE OF slot_id ON channel
WHEN EXISTS (SELECT 1 FROM mic_slot WHERE id = NEW.slot_id AND code = 'rear')
 AND NOT EXISTS (SELECT 1 FROM take
                 JOIN rig ON rig.id = take.rig_id
                 JOIN cab_back ON cab_back.id = rig.cab_back_id
                 WHERE take.id = NEW.take_id AND cab_back.code = 'open')
BEGIN
  SELECT RAISE(ABORT, 'channel: a rear mic needs an open back, and the take''s rig does not say it is open');
END;

CREATE TRIGGER take_rear_rig BEFORE UPDATE OF rig_id ON take
WHEN EXISTS (SELECT 1 FROM channel JOIN mic_slot ON mic_slot.id = channel.slot_id
             WHERE channel.take_id = NEW.id AND mic_slot.code = 'rear')
 AND NOT EXISTS (SELECT 1 FROM rig JOIN cab_back ON cab_back.id = rig.cab_back_id
                 WHERE rig.id = NEW.rig_id AND cab_back.code = 'open')
BEGIN
  SELECT RAISE(ABORT, 'take: it has a rear mic, so its rig says the back is open');
END;

CREATE TRIGGER ir_one_rate_per_take BEFORE INSERT ON ir
WHEN EXISTS (SELECT 1 FROM ir AS other JOIN channel ON channel.id = other.channel_id
             WHERE channel.take_id = (SELECT take_id FROM channel WHERE id = NEW.channel_id)
               AND other.channel_id <> NEW.channel_id
               AND other.sample_rate <> NEW.sample_rate)
BEGIN
  SELECT RAISE(ABORT, 'ir: every channel of a take has the same sample rate');
END;


-- ---------------------------------------------------------------------------------------------
-- "_touch": updated_at follows every UPDATE (recursive triggers are off).
-- ---------------------------------------------------------------------------------------------

CREATE TRIGGER instrument_touch AFTER UPDATE ON instrument FOR EACH ROW
BEGIN
  UPDATE instrument SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER enclosure_touch AFTER UPDATE ON enclosure FOR EACH ROW
BEGIN
  UPDATE enclosure SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER cab_back_touch AFTER UPDATE ON cab_back FOR EACH ROW
BEGIN
  UPDATE cab_back SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER amp_type_touch AFTER UPDATE ON amp_type FOR EACH ROW
BEGIN
  UPDATE amp_type SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER room_kind_touch AFTER UPDATE ON room_kind FOR EACH ROW
BEGIN
  UPDATE room_kind SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER mic_slot_touch AFTER UPDATE ON mic_slot FOR EACH ROW
BEGIN
  UPDATE mic_slot SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER length_unit_touch AFTER UPDATE ON length_unit FOR EACH ROW
BEGIN
  UPDATE length_unit SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER speaker_size_touch AFTER UPDATE ON speaker_size FOR EACH ROW
BEGIN
  UPDATE speaker_size SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER filter_slope_touch AFTER UPDATE ON filter_slope FOR EACH ROW
BEGIN
  UPDATE filter_slope SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER mic_model_touch AFTER UPDATE ON mic_model FOR EACH ROW
BEGIN
  UPDATE mic_model SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER speaker_model_touch AFTER UPDATE ON speaker_model FOR EACH ROW
BEGIN
  UPDATE speaker_model SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER cab_model_touch AFTER UPDATE ON cab_model FOR EACH ROW
BEGIN
  UPDATE cab_model SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER amp_model_touch AFTER UPDATE ON amp_model FOR EACH ROW
BEGIN
  UPDATE amp_model SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER pack_touch AFTER UPDATE ON pack FOR EACH ROW
BEGIN
  UPDATE pack SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER rig_touch AFTER UPDATE ON rig FOR EACH ROW
BEGIN
  UPDATE rig SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER take_touch AFTER UPDATE ON take FOR EACH ROW
BEGIN
  UPDATE take SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER channel_touch AFTER UPDATE ON channel FOR EACH ROW
BEGIN
  UPDATE channel SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER ir_touch AFTER UPDATE ON ir FOR EACH ROW
BEGIN
  UPDATE ir SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE channel_id = NEW.channel_id;
END;

CREATE TRIGGER mix_touch AFTER UPDATE ON mix FOR EACH ROW
BEGIN
  UPDATE mix SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER mix_strip_touch AFTER UPDATE ON mix_strip FOR EACH ROW
BEGIN
  UPDATE mix_strip SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER)
  WHERE mix_id = NEW.mix_id AND channel_id = NEW.channel_id;
END;

CREATE TRIGGER mix_master_touch AFTER UPDATE ON mix_master FOR EACH ROW
BEGIN
  UPDATE mix_master SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE mix_id = NEW.mix_id;
END;

CREATE TRIGGER pack_seal_touch AFTER UPDATE ON pack_seal FOR EACH ROW
BEGIN
  UPDATE pack_seal SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;
