-- The library file's schema, version 1.
--
-- A released script never changes: every library records this file's SHA-256 and refuses a
-- script that differs from the one it was made with, so a fix is a new numbered script.
--
-- Shared habits of every table:
-- * STRICT tables; a boolean is an INTEGER held to 0 or 1.
-- * created_at / updated_at are Unix milliseconds set by the database; updated_at moves through
--   the table's _touch trigger.
-- * Text bounds count characters with length() and bytes with octet_length() at four bytes a
--   character: length() stops at a NUL and counts a UTF-8 sequence as one character, so only the
--   byte bound holds such a text to its size. The bounds are those a pack can carry.
--   trimmed name: not empty, no leading or trailing space, 200 characters, 800 bytes
--   short text:   not empty, 200 characters, 800 bytes
--   long text:    not blank, 20000 characters, 80000 bytes
--   file name:    not empty, 255 characters, 1020 bytes
--   code:         not empty, a-z 0-9 _ only (ASCII, so as many bytes as characters), 800 bytes
--   label:        not empty, 800 bytes
-- * Every refusal of a trigger reads "<table>: <rule>".
-- * The triggers rely on recursive triggers being off: a _touch trigger's own UPDATE must not
--   fire it again.


-- ---------------------------------------------------------------------------------------------
-- Lookups: fixed lists found by their code (or value), seeded here, never replaced.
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

-- Units a distance is typed in; for_session 1 marks those a session shows its distances in.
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

-- Where a take came from: a sweep capture or imported IR files.
CREATE TABLE take_source (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE CHECK (code <> '' AND octet_length(code) <= 800 AND length(code) = octet_length(code) AND code NOT GLOB '*[^a-z0-9_]*'),
  label TEXT NOT NULL CHECK (label <> '' AND octet_length(label) <= 800),
  sort INTEGER NOT NULL,
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

INSERT INTO take_source (code, label, sort) VALUES
  ('capture', 'capture', 1),
  ('file_import', 'file import', 2);

-- What an audio row holds: the raw recording or the impulse response.
CREATE TABLE audio_role (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE CHECK (code <> '' AND octet_length(code) <= 800 AND length(code) = octet_length(code) AND code NOT GLOB '*[^a-z0-9_]*'),
  label TEXT NOT NULL CHECK (label <> '' AND octet_length(label) <= 800),
  sort INTEGER NOT NULL,
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

INSERT INTO audio_role (code, label, sort) VALUES
  ('raw', 'raw', 1),
  ('ir', 'IR', 2);

-- How samples lie in a BLOB: no header, frames x channels x bytes_per_sample bytes.
CREATE TABLE sample_format (
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE CHECK (code <> '' AND octet_length(code) <= 800 AND length(code) = octet_length(code) AND code NOT GLOB '*[^a-z0-9_]*'),
  label TEXT NOT NULL CHECK (label <> '' AND octet_length(label) <= 800),
  sort INTEGER NOT NULL,
  bytes_per_sample INTEGER NOT NULL CHECK (bytes_per_sample > 0),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

-- f32le: 32-bit IEEE-754 floats, little-endian.
INSERT INTO sample_format (code, label, sort, bytes_per_sample) VALUES
  ('f32le', 'float32 LE', 1, 4);

-- Speaker sizes in inches; rigs and cabinet models name the value itself.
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
-- Catalogues: the user's gear lists. Names are unique without regard to the case of A-Z; an
-- entry in use cannot be deleted; factory 1 marks an entry that ships with the program.
-- ---------------------------------------------------------------------------------------------

-- Microphone models.
CREATE TABLE mic_model (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL COLLATE NOCASE UNIQUE CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  factory INTEGER NOT NULL CHECK (factory IN (0, 1)),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

INSERT INTO mic_model (name, factory) VALUES
  ('Shure SM57', 1),
  ('Shure SM58', 1),
  ('Shure SM7B', 1),
  ('Shure Beta 52A', 1),
  ('Shure KSM313', 1),
  ('Sennheiser MD421', 1),
  ('Sennheiser e906', 1),
  ('Sennheiser e609', 1),
  ('Sennheiser e845', 1),
  ('AKG C414', 1),
  ('AKG C451B', 1),
  ('AKG D112', 1),
  ('Neumann U47 FET', 1),
  ('Neumann U87 Ai', 1),
  ('Neumann TLM103', 1),
  ('Neumann KM184', 1),
  ('Beyerdynamic M160', 1),
  ('Beyerdynamic M201 TG', 1),
  ('Royer R-121', 1),
  ('Audix i5', 1),
  ('Audix D6', 1),
  ('Electro-Voice RE20', 1),
  ('Electro-Voice RE27N/D', 1),
  ('Heil PR40', 1),
  ('Telefunken U47', 1),
  ('Josephson E22s', 1),
  ('Groove Tubes MD1b FET', 1),
  ('Royer R-10', 1),
  ('Heil PR30', 1),
  ('Sennheiser MD441', 1),
  ('Beyerdynamic M88 TG', 1),
  ('Coles 4038', 1),
  ('Neumann U67', 1),
  ('AKG D12', 1),
  ('Sennheiser e602-II', 1);

-- Speaker models.
CREATE TABLE speaker_model (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL COLLATE NOCASE UNIQUE CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  factory INTEGER NOT NULL CHECK (factory IN (0, 1)),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

INSERT INTO speaker_model (name, factory) VALUES
  ('V30', 1),
  ('G12M Greenback', 1),
  ('G12T-75', 1),
  ('G12H Anniversary', 1),
  ('G12M-65 Creamback', 1),
  ('Alnico Blue', 1),
  ('Jensen C12N', 1),
  ('EVM12L', 1),
  ('Jensen C12K', 1),
  ('G12-65', 1),
  ('Jensen P12Q', 1),
  ('Jensen P10R', 1),
  ('G12H-75 Creamback', 1),
  ('Alnico Gold', 1),
  ('G12K-100', 1),
  ('Jensen C10R', 1),
  ('Classic Lead 80', 1),
  ('JBL D120F', 1),
  ('Eminence Cannabis Rex', 1),
  ('Jensen P12N', 1),
  ('Neo Creamback', 1),
  ('G12 EVH', 1);

-- Cabinet models with their stock setup: what the cabinet form fills in when the model is picked.
-- A NULL stock column states nothing; a model the user adds states no stock setup at all.
CREATE TABLE cab_model (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL COLLATE NOCASE UNIQUE CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  factory INTEGER NOT NULL CHECK (factory IN (0, 1)),
  instrument_id INTEGER REFERENCES instrument (id) ON DELETE RESTRICT,
  enclosure_id INTEGER REFERENCES enclosure (id) ON DELETE RESTRICT,
  speaker_count INTEGER CHECK (speaker_count BETWEEN 1 AND 9),
  speaker_size_in REAL REFERENCES speaker_size (inches) ON DELETE RESTRICT,
  speaker_model_id INTEGER REFERENCES speaker_model (id) ON DELETE SET NULL,
  cab_back_id INTEGER REFERENCES cab_back (id) ON DELETE RESTRICT,
  has_tweeter INTEGER CHECK (has_tweeter IN (0, 1)),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

-- The factory cabinets name their lookups by code and their speaker by name; the LEFT JOINs store
-- NULL for anything not found rather than dropping the row.
INSERT INTO cab_model (name, factory, instrument_id, enclosure_id, speaker_count, speaker_size_in, speaker_model_id, cab_back_id, has_tweeter)
WITH stock (seq, name, instrument, enclosure, speakers, size_in, speaker, back, tweeter) AS (VALUES
  (1, 'Orange PPC212V', 'guitar', 'cabinet', 2, 12.0, 'Neo Creamback', 'open', 0),
  (2, 'Orange PPC212', 'guitar', 'cabinet', 2, 12.0, 'V30', 'closed', 0),
  (3, 'Orange PPC412', 'guitar', 'cabinet', 4, 12.0, 'V30', 'closed', 0),
  (4, 'Marshall 1960A', 'guitar', 'cabinet', 4, 12.0, 'G12T-75', 'closed', 0),
  (5, 'Marshall 1960B', 'guitar', 'cabinet', 4, 12.0, 'G12T-75', 'closed', 0),
  (6, 'Marshall 1960AV', 'guitar', 'cabinet', 4, 12.0, 'V30', 'closed', 0),
  (7, 'Marshall 1960BV', 'guitar', 'cabinet', 4, 12.0, 'V30', 'closed', 0),
  (8, 'Marshall 1936', 'guitar', 'cabinet', 2, 12.0, 'G12T-75', 'closed', 0),
  (9, 'Mesa/Boogie Rectifier Standard 4x12', 'guitar', 'cabinet', 4, 12.0, 'V30', 'closed', 0),
  (10, 'Mesa/Boogie Rectifier 2x12 Horizontal', 'guitar', 'cabinet', 2, 12.0, 'V30', 'closed', 0),
  (11, 'Diezel 412FV', 'guitar', 'cabinet', 4, 12.0, 'V30', 'closed', 0),
  (12, 'Engl E412VG Pro', 'guitar', 'cabinet', 4, 12.0, 'V30', 'closed', 0),
  (13, 'EVH 5150III 4x12', 'guitar', 'cabinet', 4, 12.0, 'G12 EVH', 'closed', 0),
  (14, 'Friedman 412', 'guitar', 'cabinet', 4, 12.0, NULL, NULL, 0),
  (15, 'Bogner 412 Uberkab', 'guitar', 'cabinet', 4, 12.0, NULL, NULL, 0),
  (16, 'Vox AC30C2', 'guitar', 'combo', 2, 12.0, 'G12M Greenback', 'open', 0),
  (17, 'Fender ''65 Twin Reverb', 'guitar', 'combo', 2, 12.0, 'Jensen C12K', 'open', 0),
  (18, 'Fender ''65 Deluxe Reverb', 'guitar', 'combo', 1, 12.0, 'Jensen C12K', 'open', 0),
  (19, 'Ampeg SVT-810E', 'bass', 'cabinet', 8, 10.0, NULL, 'closed', 0),
  (20, 'Ampeg SVT-410HLF', 'bass', 'cabinet', 4, 10.0, NULL, 'closed', 1))
SELECT stock.name, 1, instrument.id, enclosure.id, stock.speakers, stock.size_in, speaker_model.id, cab_back.id, stock.tweeter
FROM stock
LEFT JOIN instrument ON instrument.code = stock.instrument
LEFT JOIN enclosure ON enclosure.code = stock.enclosure
LEFT JOIN speaker_model ON speaker_model.name = stock.speaker
LEFT JOIN cab_back ON cab_back.code = stock.back
ORDER BY stock.seq;

CREATE INDEX cab_model_instrument_idx ON cab_model (instrument_id);

CREATE INDEX cab_model_enclosure_idx ON cab_model (enclosure_id);

CREATE INDEX cab_model_speaker_size_idx ON cab_model (speaker_size_in);

CREATE INDEX cab_model_speaker_model_idx ON cab_model (speaker_model_id);

CREATE INDEX cab_model_cab_back_idx ON cab_model (cab_back_id);

-- Amplifier models: no factory rows.
CREATE TABLE amp_model (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL COLLATE NOCASE UNIQUE CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  factory INTEGER NOT NULL CHECK (factory IN (0, 1)),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;


-- ---------------------------------------------------------------------------------------------
-- Sessions, rigs and radius scans.
-- ---------------------------------------------------------------------------------------------

-- One cabinet's work. rig_id is the rig the next capture is taken with; last_take_number is the
-- highest number any take of the session has had, so a number is never given twice. A session
-- with deleted_at set waits among the deleted sessions. export_cab NULL: the file names use the
-- cabinet model's name.
CREATE TABLE session (
  id INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id >= 1),
  name TEXT NOT NULL CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  author TEXT NOT NULL CHECK (author <> '' AND author = trim(author) AND length(author) <= 200 AND octet_length(author) <= 800),
  distance_unit_id INTEGER NOT NULL REFERENCES length_unit (id) ON DELETE RESTRICT,
  rig_id INTEGER,
  last_take_number INTEGER NOT NULL DEFAULT 0 CHECK (last_take_number >= 0),
  last_opened_at INTEGER CHECK (last_opened_at > 0),
  deleted_at INTEGER CHECK (deleted_at > 0),
  notes TEXT CHECK (trim(notes) <> '' AND length(notes) <= 20000 AND octet_length(notes) <= 80000),
  export_cab TEXT CHECK (export_cab <> '' AND length(export_cab) <= 32 AND length(export_cab) = octet_length(export_cab) AND export_cab NOT GLOB '*[^A-Za-z0-9-]*'),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  FOREIGN KEY (id, rig_id) REFERENCES rig (session_id, id) ON DELETE NO ACTION
) STRICT;

CREATE INDEX session_distance_unit_idx ON session (distance_unit_id);

-- A rig a session describes; NULL in a field means not stated yet. Once a take names a rig it is
-- that take's snapshot and never changes.
CREATE TABLE rig (
  id INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id >= 1),
  session_id INTEGER NOT NULL REFERENCES session (id) ON DELETE CASCADE,
  instrument_id INTEGER REFERENCES instrument (id) ON DELETE RESTRICT,
  enclosure_id INTEGER REFERENCES enclosure (id) ON DELETE RESTRICT,
  cab_model_id INTEGER REFERENCES cab_model (id) ON DELETE RESTRICT,
  speaker_model_id INTEGER REFERENCES speaker_model (id) ON DELETE RESTRICT,
  amp_model_id INTEGER REFERENCES amp_model (id) ON DELETE RESTRICT,
  amp_type_id INTEGER REFERENCES amp_type (id) ON DELETE RESTRICT,
  cab_back_id INTEGER REFERENCES cab_back (id) ON DELETE RESTRICT,
  room_kind_id INTEGER REFERENCES room_kind (id) ON DELETE RESTRICT,
  speaker_count INTEGER CHECK (speaker_count BETWEEN 1 AND 9),
  speaker_size_in REAL REFERENCES speaker_size (inches) ON DELETE RESTRICT,
  has_tweeter INTEGER CHECK (has_tweeter IN (0, 1)),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  UNIQUE (session_id, id)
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

-- A radius scan on one grille place: after each saved take the microphone moves step_mm on from
-- current_mm toward end_mm (NULL: until it is stopped). One scan a place and session.
CREATE TABLE session_scan (
  session_id INTEGER NOT NULL REFERENCES session (id) ON DELETE CASCADE,
  slot_id INTEGER NOT NULL REFERENCES mic_slot (id) ON DELETE RESTRICT,
  start_mm REAL NOT NULL CHECK (start_mm BETWEEN 0.0 AND 10000.0),
  current_mm REAL NOT NULL CHECK (current_mm BETWEEN 0.0 AND 10000.0),
  step_mm REAL NOT NULL CHECK (step_mm BETWEEN 1.0 AND 50.0),
  end_mm REAL CHECK (end_mm BETWEEN 0.0 AND 10000.0),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  PRIMARY KEY (session_id, slot_id)
) STRICT;

CREATE INDEX session_scan_slot_idx ON session_scan (slot_id);


-- ---------------------------------------------------------------------------------------------
-- Takes, channels, measurements and audio.
-- ---------------------------------------------------------------------------------------------

-- One sweep of a capture, or one set of imported IR files. interface is set exactly for a
-- capture; rig_id NULL: no rig was described at capture.
CREATE TABLE take (
  id INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id >= 1),
  session_id INTEGER NOT NULL REFERENCES session (id) ON DELETE CASCADE,
  number INTEGER NOT NULL CHECK (number >= 1),
  name TEXT CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  source_id INTEGER NOT NULL REFERENCES take_source (id) ON DELETE RESTRICT,
  captured_at INTEGER NOT NULL CHECK (captured_at > 0),
  app_version TEXT NOT NULL CHECK (app_version <> '' AND length(app_version) <= 200 AND octet_length(app_version) <= 800),
  interface TEXT CHECK (interface <> '' AND length(interface) <= 200 AND octet_length(interface) <= 800),
  rig_id INTEGER,
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  UNIQUE (session_id, number),
  FOREIGN KEY (session_id, rig_id) REFERENCES rig (session_id, id) ON DELETE NO ACTION
) STRICT;

CREATE INDEX take_rig_idx ON take (session_id, rig_id);

CREATE INDEX take_source_idx ON take (source_id);

-- The sweep a captured take was shot with.
CREATE TABLE take_sweep (
  take_id INTEGER PRIMARY KEY REFERENCES take (id) ON DELETE CASCADE,
  f1_hz REAL NOT NULL CHECK (f1_hz > 0.0),
  f2_hz REAL NOT NULL CHECK (f2_hz > f1_hz),
  sweep_s REAL NOT NULL CHECK (sweep_s > 0.0),
  tail_s REAL NOT NULL CHECK (tail_s > 0.0),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

-- One microphone of a take. A captured channel has its input and its slot; an imported IR has its
-- file name and neither. A grille microphone has radius, position angle (degrees clockwise from
-- 12 o'clock, seen from the front) and aim (0 = on axis); a room or rear microphone has none of
-- them and states its distance, in millimetres, with the unit it was typed in.
CREATE TABLE take_channel (
  id INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id >= 1),
  take_id INTEGER NOT NULL REFERENCES take (id) ON DELETE CASCADE,
  ordinal INTEGER NOT NULL CHECK (ordinal >= 1),
  slot_id INTEGER REFERENCES mic_slot (id) ON DELETE RESTRICT,
  mic_model_id INTEGER REFERENCES mic_model (id) ON DELETE RESTRICT,
  radius_mm REAL CHECK (radius_mm BETWEEN 0.0 AND 10000.0),
  aim_deg REAL CHECK (aim_deg BETWEEN 0.0 AND 90.0),
  angle_deg REAL CHECK (angle_deg >= 0.0 AND angle_deg < 360.0),
  distance_mm REAL CHECK (distance_mm >= 0.0),
  distance_unit_id INTEGER REFERENCES length_unit (id) ON DELETE RESTRICT,
  input_channel INTEGER CHECK (input_channel >= 1),
  source_file_name TEXT CHECK (source_file_name <> '' AND length(source_file_name) <= 255 AND octet_length(source_file_name) <= 1020),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  CHECK ((distance_mm IS NULL) = (distance_unit_id IS NULL)),
  CHECK ((input_channel IS NULL) <> (source_file_name IS NULL)),
  CHECK ((input_channel IS NULL) = (slot_id IS NULL)),
  UNIQUE (take_id, ordinal),
  UNIQUE (take_id, id)
) STRICT;

CREATE UNIQUE INDEX take_channel_slot_uq ON take_channel (take_id, slot_id) WHERE slot_id IS NOT NULL;

CREATE INDEX take_channel_slot_idx ON take_channel (slot_id);

CREATE INDEX take_channel_mic_model_idx ON take_channel (mic_model_id);

CREATE INDEX take_channel_distance_unit_idx ON take_channel (distance_unit_id);

-- What the capture gates measured on a captured channel. snr_db NULL: not measurable.
CREATE TABLE channel_measurement (
  channel_id INTEGER PRIMARY KEY REFERENCES take_channel (id) ON DELETE CASCADE,
  gate_peak_dbfs REAL NOT NULL,
  gate_snr REAL NOT NULL,
  snr_db REAL,
  latency_samples INTEGER NOT NULL,
  delay_samples INTEGER NOT NULL CHECK (delay_samples >= 0),
  clip_run INTEGER NOT NULL CHECK (clip_run >= 0),
  ir_len INTEGER NOT NULL CHECK (ir_len >= 0),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

-- The description of a channel's raw recording or IR; the bytes live in audio_data, so reading a
-- description never reads samples. Written once with its bytes, never changed.
CREATE TABLE audio (
  id INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id >= 1),
  channel_id INTEGER NOT NULL REFERENCES take_channel (id) ON DELETE CASCADE,
  role_id INTEGER NOT NULL REFERENCES audio_role (id) ON DELETE RESTRICT,
  format_id INTEGER NOT NULL REFERENCES sample_format (id) ON DELETE RESTRICT,
  sample_rate INTEGER NOT NULL CHECK (sample_rate > 0),
  frames INTEGER NOT NULL CHECK (frames > 0),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  UNIQUE (channel_id, role_id)
) STRICT;

CREATE INDEX audio_role_idx ON audio (role_id);

CREATE INDEX audio_format_idx ON audio (format_id);

-- The samples of one audio row: mono, in its format, frames x bytes_per_sample bytes, no header.
CREATE TABLE audio_data (
  audio_id INTEGER PRIMARY KEY REFERENCES audio (id) ON DELETE CASCADE,
  samples BLOB NOT NULL
) STRICT;


-- ---------------------------------------------------------------------------------------------
-- Mixes.
-- ---------------------------------------------------------------------------------------------

-- A mix of a take's channels. from_pack 1: the author's mix from an opened pack, locked.
CREATE TABLE mix (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  take_id INTEGER NOT NULL REFERENCES take (id) ON DELETE CASCADE,
  name TEXT NOT NULL CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  from_pack INTEGER NOT NULL CHECK (from_pack IN (0, 1)),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  UNIQUE (take_id, name),
  UNIQUE (id, take_id)
) STRICT;

-- One channel's settings in a mix. Both references carry take_id, so a strip's channel belongs
-- to its mix's take. The bounds are the mixer kernel's: gain -24 to +6 dB (the fader), phase
-- +-180 degrees, shift +-2 ms, high-pass 20 to 2000 Hz, low-pass 500 to 20000 Hz; the slopes
-- are filter_slope's values. No DEFAULT: the mixer always writes every value.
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
  FOREIGN KEY (take_id, channel_id) REFERENCES take_channel (take_id, id) ON DELETE CASCADE
) STRICT;

CREATE INDEX mix_strip_mix_idx ON mix_strip (mix_id, take_id);

CREATE INDEX mix_strip_channel_idx ON mix_strip (take_id, channel_id);

CREATE INDEX mix_strip_hpf_slope_idx ON mix_strip (hpf_slope_db);

CREATE INDEX mix_strip_lpf_slope_idx ON mix_strip (lpf_slope_db);

-- A mix's master section, with the strips' bounds. A mix without one reads as the mixer's
-- default master.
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


-- ---------------------------------------------------------------------------------------------
-- DI samples: dry recordings the mixer auditions through.
-- ---------------------------------------------------------------------------------------------

-- A DI clip. source_file_name NULL: not loaded from a file.
CREATE TABLE di_sample (
  id INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id >= 1),
  name TEXT NOT NULL UNIQUE CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  source_file_name TEXT CHECK (source_file_name <> '' AND length(source_file_name) <= 255 AND octet_length(source_file_name) <= 1020),
  format_id INTEGER NOT NULL REFERENCES sample_format (id) ON DELETE RESTRICT,
  channels INTEGER NOT NULL CHECK (channels IN (1, 2)),
  sample_rate INTEGER NOT NULL CHECK (sample_rate > 0),
  frames INTEGER NOT NULL CHECK (frames > 0),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

CREATE INDEX di_sample_format_idx ON di_sample (format_id);

-- A DI clip's samples: frames x channels x bytes_per_sample bytes, interleaved, no header.
CREATE TABLE di_sample_data (
  di_sample_id INTEGER PRIMARY KEY REFERENCES di_sample (id) ON DELETE CASCADE,
  samples BLOB NOT NULL
) STRICT;


-- ---------------------------------------------------------------------------------------------
-- Pack records: where an opened pack's session came from, and an author's card between builds.
-- ---------------------------------------------------------------------------------------------

-- The session opened from a pack: its seal (the pack's identity, so a pack opened again finds
-- this session), its card and the file it was opened from. Never updated; created_at is when it
-- was opened.
CREATE TABLE pack_origin (
  session_id INTEGER PRIMARY KEY REFERENCES session (id) ON DELETE CASCADE,
  content_sha256 BLOB NOT NULL UNIQUE CHECK (length(content_sha256) = 32),
  pack_uid BLOB NOT NULL CHECK (length(pack_uid) = 16),
  revision INTEGER NOT NULL CHECK (revision >= 1),
  title TEXT NOT NULL CHECK (title <> '' AND title = trim(title) AND length(title) <= 200 AND octet_length(title) <= 800),
  author TEXT NOT NULL CHECK (author <> '' AND author = trim(author) AND length(author) <= 200 AND octet_length(author) <= 800),
  licence TEXT NOT NULL CHECK (trim(licence) <> '' AND length(licence) <= 20000 AND octet_length(licence) <= 80000),
  credits TEXT CHECK (trim(credits) <> '' AND length(credits) <= 20000 AND octet_length(credits) <= 80000),
  notes TEXT CHECK (trim(notes) <> '' AND length(notes) <= 20000 AND octet_length(notes) <= 80000),
  made_with_version TEXT NOT NULL CHECK (made_with_version <> '' AND length(made_with_version) <= 200 AND octet_length(made_with_version) <= 800),
  made_at INTEGER NOT NULL CHECK (made_at > 0),
  file_name TEXT NOT NULL CHECK (file_name <> '' AND length(file_name) <= 255 AND octet_length(file_name) <= 1020),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

-- The author's card of a session packs are made of: the uid its re-issues keep and the revision
-- it last went out as (0: no pack built yet).
CREATE TABLE pack_card (
  session_id INTEGER PRIMARY KEY REFERENCES session (id) ON DELETE CASCADE,
  pack_uid BLOB NOT NULL CHECK (length(pack_uid) = 16),
  title TEXT NOT NULL CHECK (title <> '' AND title = trim(title) AND length(title) <= 200 AND octet_length(title) <= 800),
  licence TEXT NOT NULL CHECK (trim(licence) <> '' AND length(licence) <= 20000 AND octet_length(licence) <= 80000),
  credits TEXT CHECK (trim(credits) <> '' AND length(credits) <= 20000 AND octet_length(credits) <= 80000),
  notes TEXT CHECK (trim(notes) <> '' AND length(notes) <= 20000 AND octet_length(notes) <= 80000),
  last_revision INTEGER NOT NULL CHECK (last_revision >= 0),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  updated_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER))
) STRICT;

-- How an opened pack spelled a microphone it named. The import matches names without regard to
-- case and the entry may be renamed later; the pack's report keeps the pack's word.
CREATE TABLE pack_mic_spelling (
  session_id INTEGER NOT NULL REFERENCES pack_origin (session_id) ON DELETE CASCADE,
  mic_model_id INTEGER NOT NULL REFERENCES mic_model (id) ON DELETE CASCADE,
  name TEXT NOT NULL CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  PRIMARY KEY (session_id, mic_model_id)
) STRICT;

CREATE INDEX pack_mic_spelling_entry_idx ON pack_mic_spelling (mic_model_id);

-- How an opened pack spelled a cabinet model it named.
CREATE TABLE pack_cab_spelling (
  session_id INTEGER NOT NULL REFERENCES pack_origin (session_id) ON DELETE CASCADE,
  cab_model_id INTEGER NOT NULL REFERENCES cab_model (id) ON DELETE CASCADE,
  name TEXT NOT NULL CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  PRIMARY KEY (session_id, cab_model_id)
) STRICT;

CREATE INDEX pack_cab_spelling_entry_idx ON pack_cab_spelling (cab_model_id);

-- How an opened pack spelled a speaker model it named.
CREATE TABLE pack_speaker_spelling (
  session_id INTEGER NOT NULL REFERENCES pack_origin (session_id) ON DELETE CASCADE,
  speaker_model_id INTEGER NOT NULL REFERENCES speaker_model (id) ON DELETE CASCADE,
  name TEXT NOT NULL CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  PRIMARY KEY (session_id, speaker_model_id)
) STRICT;

CREATE INDEX pack_speaker_spelling_entry_idx ON pack_speaker_spelling (speaker_model_id);

-- How an opened pack spelled an amplifier model it named.
CREATE TABLE pack_amp_spelling (
  session_id INTEGER NOT NULL REFERENCES pack_origin (session_id) ON DELETE CASCADE,
  amp_model_id INTEGER NOT NULL REFERENCES amp_model (id) ON DELETE CASCADE,
  name TEXT NOT NULL CHECK (name <> '' AND name = trim(name) AND length(name) <= 200 AND octet_length(name) <= 800),
  created_at INTEGER NOT NULL DEFAULT (CAST(unixepoch('subsec') * 1000 AS INTEGER)),
  PRIMARY KEY (session_id, amp_model_id)
) STRICT;

CREATE INDEX pack_amp_spelling_entry_idx ON pack_amp_spelling (amp_model_id);


-- =============================================================================================
-- Triggers, by family: the rules of each table, then "_once", "_stays", "_fixed" and "_touch".
-- Within a family the tables follow the order above.
-- =============================================================================================

-- ---------------------------------------------------------------------------------------------
-- Rules.
-- ---------------------------------------------------------------------------------------------

-- session: a unit that does not exist counts as not offered.
CREATE TRIGGER session_unit_insert BEFORE INSERT ON session
WHEN NOT EXISTS (SELECT 1 FROM length_unit WHERE id = NEW.distance_unit_id AND for_session = 1)
BEGIN
  SELECT RAISE(ABORT, 'session: the distance unit is not one a session is offered');
END;

CREATE TRIGGER session_unit_update BEFORE UPDATE OF distance_unit_id ON session
WHEN NOT EXISTS (SELECT 1 FROM length_unit WHERE id = NEW.distance_unit_id AND for_session = 1)
BEGIN
  SELECT RAISE(ABORT, 'session: the distance unit is not one a session is offered');
END;

CREATE TRIGGER session_take_number_rises BEFORE UPDATE OF last_take_number ON session
WHEN NEW.last_take_number < OLD.last_take_number
BEGIN
  SELECT RAISE(ABORT, 'session: last_take_number never goes down (take numbers are never used twice)');
END;

-- rig: a take's snapshot; even an UPDATE that writes the same values is refused.
CREATE TRIGGER rig_frozen BEFORE UPDATE ON rig
WHEN EXISTS (SELECT 1 FROM take WHERE take.session_id = OLD.session_id AND take.rig_id = OLD.id)
BEGIN
  SELECT RAISE(ABORT, 'rig: a take references this rig; a change is a new rig');
END;

-- session_scan: a slot that does not exist counts as not a grille.
CREATE TRIGGER session_scan_grille_insert BEFORE INSERT ON session_scan
WHEN NOT EXISTS (SELECT 1 FROM mic_slot WHERE id = NEW.slot_id AND on_grille = 1)
BEGIN
  SELECT RAISE(ABORT, 'session_scan: a scan runs on a grille slot');
END;

-- take: a session that does not exist is left to the foreign key.
CREATE TRIGGER take_number_fresh BEFORE INSERT ON take
WHEN NEW.number <= (SELECT last_take_number FROM session WHERE id = NEW.session_id)
BEGIN
  SELECT RAISE(ABORT, 'take: this number was already used in the session');
END;

-- take: the session remembers the number, so it stays used after the take is deleted.
CREATE TRIGGER take_number_claim AFTER INSERT ON take
BEGIN
  UPDATE session SET last_take_number = NEW.number WHERE id = NEW.session_id;
END;

-- take: a source that does not exist is left to the foreign key.
CREATE TRIGGER take_source_matches BEFORE INSERT ON take
WHEN EXISTS (SELECT 1 FROM take_source WHERE id = NEW.source_id AND (code = 'capture') <> (NEW.interface IS NOT NULL))
BEGIN
  SELECT RAISE(ABORT, 'take: a capture names its interface, a file import names none');
END;

CREATE TRIGGER take_interface_matches BEFORE UPDATE OF interface ON take
WHEN EXISTS (SELECT 1 FROM take_source WHERE id = NEW.source_id AND (code = 'capture') <> (NEW.interface IS NOT NULL))
BEGIN
  SELECT RAISE(ABORT, 'take: a capture names its interface, a file import names none');
END;

-- take: a NULL rig, or a rig that states no back, is not open. A rig is a snapshot that never
-- changes, so this and the channel's rear rules cover every way a rear mic meets a closed back.
CREATE TRIGGER take_rear_rig BEFORE UPDATE OF rig_id ON take
WHEN EXISTS (SELECT 1 FROM take_channel JOIN mic_slot ON mic_slot.id = take_channel.slot_id
             WHERE take_channel.take_id = NEW.id AND mic_slot.code = 'rear')
 AND NOT EXISTS (SELECT 1 FROM rig JOIN cab_back ON cab_back.id = rig.cab_back_id
                 WHERE rig.session_id = NEW.session_id AND rig.id = NEW.rig_id AND cab_back.code = 'open')
BEGIN
  SELECT RAISE(ABORT, 'take: it has a rear mic, so its rig says the back is open');
END;

-- take_sweep: a take that does not exist counts as not a capture.
CREATE TRIGGER take_sweep_capture_only BEFORE INSERT ON take_sweep
WHEN NOT EXISTS (SELECT 1 FROM take JOIN take_source ON take_source.id = take.source_id
                 WHERE take.id = NEW.take_id AND take_source.code = 'capture')
BEGIN
  SELECT RAISE(ABORT, 'take_sweep: only a captured take has a sweep');
END;

-- take_channel: a take that does not exist is left to the foreign key.
CREATE TRIGGER take_channel_kind BEFORE INSERT ON take_channel
WHEN EXISTS (SELECT 1 FROM take JOIN take_source ON take_source.id = take.source_id
             WHERE take.id = NEW.take_id AND (take_source.code = 'capture') <> (NEW.input_channel IS NOT NULL))
BEGIN
  SELECT RAISE(ABORT, 'take_channel: a captured channel belongs to a capture, an imported IR to a file import');
END;

-- take_channel: a channel without a slot, or with a slot that does not exist, is not on the grille.
CREATE TRIGGER take_channel_radius_insert BEFORE INSERT ON take_channel
WHEN coalesce((SELECT on_grille FROM mic_slot WHERE id = NEW.slot_id), 0) <> (NEW.radius_mm IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'take_channel: a grille slot has a radius, any other placement has none');
END;

CREATE TRIGGER take_channel_radius_update BEFORE UPDATE OF slot_id, radius_mm ON take_channel
WHEN coalesce((SELECT on_grille FROM mic_slot WHERE id = NEW.slot_id), 0) <> (NEW.radius_mm IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'take_channel: a grille slot has a radius, any other placement has none');
END;

-- take_channel: without a slot (an imported IR) an aim may be stated or not.
CREATE TRIGGER take_channel_aim_insert BEFORE INSERT ON take_channel
WHEN EXISTS (SELECT 1 FROM mic_slot WHERE id = NEW.slot_id AND on_grille <> (NEW.aim_deg IS NOT NULL))
BEGIN
  SELECT RAISE(ABORT, 'take_channel: a grille mic has an aim, a room or rear mic has none');
END;

CREATE TRIGGER take_channel_aim_update BEFORE UPDATE OF slot_id, aim_deg ON take_channel
WHEN EXISTS (SELECT 1 FROM mic_slot WHERE id = NEW.slot_id AND on_grille <> (NEW.aim_deg IS NOT NULL))
BEGIN
  SELECT RAISE(ABORT, 'take_channel: a grille mic has an aim, a room or rear mic has none');
END;

CREATE TRIGGER take_channel_angle_insert BEFORE INSERT ON take_channel
WHEN coalesce((SELECT on_grille FROM mic_slot WHERE id = NEW.slot_id), 0) <> (NEW.angle_deg IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'take_channel: a grille placement has a position angle, any other has none');
END;

CREATE TRIGGER take_channel_angle_update BEFORE UPDATE OF slot_id, angle_deg ON take_channel
WHEN coalesce((SELECT on_grille FROM mic_slot WHERE id = NEW.slot_id), 0) <> (NEW.angle_deg IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'take_channel: a grille placement has a position angle, any other has none');
END;

-- take_channel: the six places of a capture, or the eight IR files of an IR mix.
CREATE TRIGGER take_channel_eight_at_most BEFORE INSERT ON take_channel
WHEN (SELECT count(*) FROM take_channel WHERE take_id = NEW.take_id) >= 8
BEGIN
  SELECT RAISE(ABORT, 'take_channel: a take holds eight channels at most');
END;

CREATE TRIGGER take_channel_distance_insert BEFORE INSERT ON take_channel
WHEN NEW.distance_mm IS NULL AND EXISTS (SELECT 1 FROM mic_slot WHERE id = NEW.slot_id AND on_grille = 0)
BEGIN
  SELECT RAISE(ABORT, 'take_channel: a room or rear mic states its distance');
END;

CREATE TRIGGER take_channel_distance_update BEFORE UPDATE OF slot_id, distance_mm ON take_channel
WHEN NEW.distance_mm IS NULL AND EXISTS (SELECT 1 FROM mic_slot WHERE id = NEW.slot_id AND on_grille = 0)
BEGIN
  SELECT RAISE(ABORT, 'take_channel: a room or rear mic states its distance');
END;

-- take_channel: a take without a rig, or whose rig states no back, is not open.
CREATE TRIGGER take_channel_rear_insert BEFORE INSERT ON take_channel
WHEN EXISTS (SELECT 1 FROM mic_slot WHERE id = NEW.slot_id AND code = 'rear')
 AND NOT EXISTS (SELECT 1 FROM take
                 JOIN rig ON rig.session_id = take.session_id AND rig.id = take.rig_id
                 JOIN cab_back ON cab_back.id = rig.cab_back_id
                 WHERE take.id = NEW.take_id AND cab_back.code = 'open')
BEGIN
  SELECT RAISE(ABORT, 'take_channel: a rear mic needs an open back, and the take''s rig does not say it is open');
END;

CREATE TRIGGER take_channel_rear_update BEFORE UPDATE OF slot_id ON take_channel
WHEN EXISTS (SELECT 1 FROM mic_slot WHERE id = NEW.slot_id AND code = 'rear')
 AND NOT EXISTS (SELECT 1 FROM take
                 JOIN rig ON rig.session_id = take.session_id AND rig.id = take.rig_id
                 JOIN cab_back ON cab_back.id = rig.cab_back_id
                 WHERE take.id = NEW.take_id AND cab_back.code = 'open')
BEGIN
  SELECT RAISE(ABORT, 'take_channel: a rear mic needs an open back, and the take''s rig does not say it is open');
END;

-- channel_measurement: a channel that does not exist counts as not captured.
CREATE TRIGGER channel_measurement_captured_only BEFORE INSERT ON channel_measurement
WHEN NOT EXISTS (SELECT 1 FROM take_channel WHERE id = NEW.channel_id AND input_channel IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'channel_measurement: only a captured channel is measured');
END;

CREATE TRIGGER audio_raw_captured_only BEFORE INSERT ON audio
WHEN EXISTS (SELECT 1 FROM audio_role WHERE id = NEW.role_id AND code = 'raw')
 AND EXISTS (SELECT 1 FROM take_channel WHERE id = NEW.channel_id AND input_channel IS NULL)
BEGIN
  SELECT RAISE(ABORT, 'audio: only a captured channel has a raw recording');
END;

-- audio: any role, any channel of the same take.
CREATE TRIGGER audio_one_rate_per_take BEFORE INSERT ON audio
WHEN EXISTS (SELECT 1 FROM audio AS other JOIN take_channel ON take_channel.id = other.channel_id
             WHERE take_channel.take_id = (SELECT take_id FROM take_channel WHERE id = NEW.channel_id)
               AND other.sample_rate <> NEW.sample_rate)
BEGIN
  SELECT RAISE(ABORT, 'audio: every channel of a take has the same sample rate');
END;

CREATE TRIGGER audio_no_raw_from_pack BEFORE INSERT ON audio
WHEN EXISTS (SELECT 1 FROM audio_role WHERE id = NEW.role_id AND code = 'raw')
 AND EXISTS (SELECT 1 FROM take_channel
             JOIN take ON take.id = take_channel.take_id
             JOIN pack_origin ON pack_origin.session_id = take.session_id
             WHERE take_channel.id = NEW.channel_id)
BEGIN
  SELECT RAISE(ABORT, 'audio: a session opened from a pack holds no recordings; capture into a session of your own');
END;

-- audio_data: no such audio row counts as a mismatch.
CREATE TRIGGER audio_data_length BEFORE INSERT ON audio_data
WHEN octet_length(NEW.samples) IS NOT (SELECT audio.frames * sample_format.bytes_per_sample
                                       FROM audio JOIN sample_format ON sample_format.id = audio.format_id
                                       WHERE audio.id = NEW.audio_id)
BEGIN
  SELECT RAISE(ABORT, 'audio_data: the byte count is not frames x bytes per sample of its audio row');
END;

-- mix_strip: an author's mix is written mix, strips, master; its master closes it.
CREATE TRIGGER mix_strip_pack_closed BEFORE INSERT ON mix_strip
WHEN EXISTS (SELECT 1 FROM mix JOIN mix_master ON mix_master.mix_id = mix.id
             WHERE mix.id = NEW.mix_id AND mix.from_pack = 1)
BEGIN
  SELECT RAISE(ABORT, 'mix_strip: the author''s mix from a pack never changes; save the change as a mix of your own');
END;

-- di_sample_data: no such DI sample counts as a mismatch.
CREATE TRIGGER di_sample_data_length BEFORE INSERT ON di_sample_data
WHEN octet_length(NEW.samples) IS NOT (SELECT di_sample.frames * di_sample.channels * sample_format.bytes_per_sample
                                       FROM di_sample JOIN sample_format ON sample_format.id = di_sample.format_id
                                       WHERE di_sample.id = NEW.di_sample_id)
BEGIN
  SELECT RAISE(ABORT, 'di_sample_data: the byte count is not frames x channels x bytes per sample');
END;

-- pack_origin / pack_card: a session is an opened pack or one packs are made of, never both.
CREATE TRIGGER pack_origin_not_card BEFORE INSERT ON pack_origin
WHEN EXISTS (SELECT 1 FROM pack_card WHERE session_id = NEW.session_id)
BEGIN
  SELECT RAISE(ABORT, 'pack_origin: a session packs are made of is not an opened pack');
END;

CREATE TRIGGER pack_card_not_origin BEFORE INSERT ON pack_card
WHEN EXISTS (SELECT 1 FROM pack_origin WHERE session_id = NEW.session_id)
BEGIN
  SELECT RAISE(ABORT, 'pack_card: a session opened from a pack is not packed again');
END;

CREATE TRIGGER pack_card_revision_rises BEFORE UPDATE OF last_revision ON pack_card
WHEN NEW.last_revision < OLD.last_revision
BEGIN
  SELECT RAISE(ABORT, 'pack_card: the revision never goes down');
END;

-- Spellings: the pack's word equals the entry's name, up to the case of A-Z, when it is written.
CREATE TRIGGER pack_mic_spelling_spells BEFORE INSERT ON pack_mic_spelling
WHEN NOT EXISTS (SELECT 1 FROM mic_model WHERE id = NEW.mic_model_id AND name = NEW.name COLLATE NOCASE)
BEGIN
  SELECT RAISE(ABORT, 'pack_mic_spelling: the pack''s word is the entry''s name, without regard to case');
END;

CREATE TRIGGER pack_cab_spelling_spells BEFORE INSERT ON pack_cab_spelling
WHEN NOT EXISTS (SELECT 1 FROM cab_model WHERE id = NEW.cab_model_id AND name = NEW.name COLLATE NOCASE)
BEGIN
  SELECT RAISE(ABORT, 'pack_cab_spelling: the pack''s word is the entry''s name, without regard to case');
END;

CREATE TRIGGER pack_speaker_spelling_spells BEFORE INSERT ON pack_speaker_spelling
WHEN NOT EXISTS (SELECT 1 FROM speaker_model WHERE id = NEW.speaker_model_id AND name = NEW.name COLLATE NOCASE)
BEGIN
  SELECT RAISE(ABORT, 'pack_speaker_spelling: the pack''s word is the entry''s name, without regard to case');
END;

CREATE TRIGGER pack_amp_spelling_spells BEFORE INSERT ON pack_amp_spelling
WHEN NOT EXISTS (SELECT 1 FROM amp_model WHERE id = NEW.amp_model_id AND name = NEW.name COLLATE NOCASE)
BEGIN
  SELECT RAISE(ABORT, 'pack_amp_spelling: the pack''s word is the entry''s name, without regard to case');
END;


-- ---------------------------------------------------------------------------------------------
-- "_once": no INSERT writes a row over another (so INSERT OR REPLACE cannot delete one) and no id
-- is given twice. The mark is the table's seq in sqlite_sequence, the highest id ever given; a
-- table that never had a row has none. An id the database is yet to assign reads -1 here, below
-- every mark and held by no row, so an INSERT that leaves the id to the database passes.
-- ---------------------------------------------------------------------------------------------

CREATE TRIGGER instrument_once BEFORE INSERT ON instrument
WHEN EXISTS (SELECT 1 FROM instrument WHERE id = NEW.id OR code = NEW.code)
BEGIN
  SELECT RAISE(ABORT, 'instrument: a lookup row is never replaced');
END;

CREATE TRIGGER enclosure_once BEFORE INSERT ON enclosure
WHEN EXISTS (SELECT 1 FROM enclosure WHERE id = NEW.id OR code = NEW.code)
BEGIN
  SELECT RAISE(ABORT, 'enclosure: a lookup row is never replaced');
END;

CREATE TRIGGER cab_back_once BEFORE INSERT ON cab_back
WHEN EXISTS (SELECT 1 FROM cab_back WHERE id = NEW.id OR code = NEW.code)
BEGIN
  SELECT RAISE(ABORT, 'cab_back: a lookup row is never replaced');
END;

CREATE TRIGGER amp_type_once BEFORE INSERT ON amp_type
WHEN EXISTS (SELECT 1 FROM amp_type WHERE id = NEW.id OR code = NEW.code)
BEGIN
  SELECT RAISE(ABORT, 'amp_type: a lookup row is never replaced');
END;

CREATE TRIGGER room_kind_once BEFORE INSERT ON room_kind
WHEN EXISTS (SELECT 1 FROM room_kind WHERE id = NEW.id OR code = NEW.code)
BEGIN
  SELECT RAISE(ABORT, 'room_kind: a lookup row is never replaced');
END;

CREATE TRIGGER mic_slot_once BEFORE INSERT ON mic_slot
WHEN EXISTS (SELECT 1 FROM mic_slot WHERE id = NEW.id OR code = NEW.code)
BEGIN
  SELECT RAISE(ABORT, 'mic_slot: a lookup row is never replaced');
END;

CREATE TRIGGER length_unit_once BEFORE INSERT ON length_unit
WHEN EXISTS (SELECT 1 FROM length_unit WHERE id = NEW.id OR code = NEW.code)
BEGIN
  SELECT RAISE(ABORT, 'length_unit: a lookup row is never replaced');
END;

CREATE TRIGGER take_source_once BEFORE INSERT ON take_source
WHEN EXISTS (SELECT 1 FROM take_source WHERE id = NEW.id OR code = NEW.code)
BEGIN
  SELECT RAISE(ABORT, 'take_source: a lookup row is never replaced');
END;

CREATE TRIGGER audio_role_once BEFORE INSERT ON audio_role
WHEN EXISTS (SELECT 1 FROM audio_role WHERE id = NEW.id OR code = NEW.code)
BEGIN
  SELECT RAISE(ABORT, 'audio_role: a lookup row is never replaced');
END;

CREATE TRIGGER sample_format_once BEFORE INSERT ON sample_format
WHEN EXISTS (SELECT 1 FROM sample_format WHERE id = NEW.id OR code = NEW.code)
BEGIN
  SELECT RAISE(ABORT, 'sample_format: a lookup row is never replaced');
END;

CREATE TRIGGER speaker_size_once BEFORE INSERT ON speaker_size
WHEN EXISTS (SELECT 1 FROM speaker_size WHERE id = NEW.id OR inches = NEW.inches)
BEGIN
  SELECT RAISE(ABORT, 'speaker_size: a lookup row is never replaced');
END;

CREATE TRIGGER filter_slope_once BEFORE INSERT ON filter_slope
WHEN EXISTS (SELECT 1 FROM filter_slope WHERE id = NEW.id OR db_per_octave = NEW.db_per_octave)
BEGIN
  SELECT RAISE(ABORT, 'filter_slope: a lookup row is never replaced');
END;

CREATE TRIGGER session_once BEFORE INSERT ON session
WHEN NEW.id BETWEEN 1 AND (SELECT seq FROM sqlite_sequence WHERE name = 'session')
  OR EXISTS (SELECT 1 FROM session WHERE id = NEW.id)
BEGIN
  SELECT RAISE(ABORT, 'session: an id is given once, and a row is never replaced');
END;

CREATE TRIGGER rig_once BEFORE INSERT ON rig
WHEN NEW.id BETWEEN 1 AND (SELECT seq FROM sqlite_sequence WHERE name = 'rig')
  OR EXISTS (SELECT 1 FROM rig WHERE id = NEW.id)
BEGIN
  SELECT RAISE(ABORT, 'rig: an id is given once, and a row is never replaced');
END;

CREATE TRIGGER session_scan_once BEFORE INSERT ON session_scan
WHEN EXISTS (SELECT 1 FROM session_scan WHERE session_id = NEW.session_id AND slot_id = NEW.slot_id)
BEGIN
  SELECT RAISE(ABORT, 'session_scan: a slot has one scan, and it is never replaced');
END;

CREATE TRIGGER take_once BEFORE INSERT ON take
WHEN NEW.id BETWEEN 1 AND (SELECT seq FROM sqlite_sequence WHERE name = 'take')
  OR EXISTS (SELECT 1 FROM take WHERE id = NEW.id)
BEGIN
  SELECT RAISE(ABORT, 'take: an id is given once, and a row is never replaced');
END;

-- take_channel: a NULL slot matches no other.
CREATE TRIGGER take_channel_once BEFORE INSERT ON take_channel
WHEN NEW.id BETWEEN 1 AND (SELECT seq FROM sqlite_sequence WHERE name = 'take_channel')
  OR EXISTS (SELECT 1 FROM take_channel WHERE id = NEW.id)
  OR EXISTS (SELECT 1 FROM take_channel WHERE take_id = NEW.take_id AND (ordinal = NEW.ordinal OR slot_id = NEW.slot_id))
BEGIN
  SELECT RAISE(ABORT, 'take_channel: an id is given once, and a channel is never replaced');
END;

CREATE TRIGGER audio_once BEFORE INSERT ON audio
WHEN NEW.id BETWEEN 1 AND (SELECT seq FROM sqlite_sequence WHERE name = 'audio')
  OR EXISTS (SELECT 1 FROM audio WHERE id = NEW.id)
  OR EXISTS (SELECT 1 FROM audio WHERE channel_id = NEW.channel_id AND role_id = NEW.role_id)
BEGIN
  SELECT RAISE(ABORT, 'audio: a recording is written once, never replaced');
END;

CREATE TRIGGER audio_data_once BEFORE INSERT ON audio_data
WHEN EXISTS (SELECT 1 FROM audio_data WHERE audio_id = NEW.audio_id)
BEGIN
  SELECT RAISE(ABORT, 'audio_data: samples are written once, never replaced');
END;

CREATE TRIGGER di_sample_once BEFORE INSERT ON di_sample
WHEN NEW.id BETWEEN 1 AND (SELECT seq FROM sqlite_sequence WHERE name = 'di_sample')
  OR EXISTS (SELECT 1 FROM di_sample WHERE id = NEW.id OR name = NEW.name)
BEGIN
  SELECT RAISE(ABORT, 'di_sample: an id is given once, and a row is never replaced');
END;

CREATE TRIGGER di_sample_data_once BEFORE INSERT ON di_sample_data
WHEN EXISTS (SELECT 1 FROM di_sample_data WHERE di_sample_id = NEW.di_sample_id)
BEGIN
  SELECT RAISE(ABORT, 'di_sample_data: samples are written once, never replaced');
END;

-- pack_origin: the seal is the pack's identity, so one pack opens into one session.
CREATE TRIGGER pack_origin_once BEFORE INSERT ON pack_origin
WHEN EXISTS (SELECT 1 FROM pack_origin WHERE session_id = NEW.session_id OR content_sha256 = NEW.content_sha256)
BEGIN
  SELECT RAISE(ABORT, 'pack_origin: a pack is opened into one session, and a row is never replaced');
END;

CREATE TRIGGER pack_card_once BEFORE INSERT ON pack_card
WHEN EXISTS (SELECT 1 FROM pack_card WHERE session_id = NEW.session_id)
BEGIN
  SELECT RAISE(ABORT, 'pack_card: a session has one card, and it is never replaced');
END;

CREATE TRIGGER pack_mic_spelling_once BEFORE INSERT ON pack_mic_spelling
WHEN EXISTS (SELECT 1 FROM pack_mic_spelling WHERE session_id = NEW.session_id AND mic_model_id = NEW.mic_model_id)
BEGIN
  SELECT RAISE(ABORT, 'pack_mic_spelling: an entry has one word a session, and it is never replaced');
END;

CREATE TRIGGER pack_cab_spelling_once BEFORE INSERT ON pack_cab_spelling
WHEN EXISTS (SELECT 1 FROM pack_cab_spelling WHERE session_id = NEW.session_id AND cab_model_id = NEW.cab_model_id)
BEGIN
  SELECT RAISE(ABORT, 'pack_cab_spelling: an entry has one word a session, and it is never replaced');
END;

CREATE TRIGGER pack_speaker_spelling_once BEFORE INSERT ON pack_speaker_spelling
WHEN EXISTS (SELECT 1 FROM pack_speaker_spelling WHERE session_id = NEW.session_id AND speaker_model_id = NEW.speaker_model_id)
BEGIN
  SELECT RAISE(ABORT, 'pack_speaker_spelling: an entry has one word a session, and it is never replaced');
END;

CREATE TRIGGER pack_amp_spelling_once BEFORE INSERT ON pack_amp_spelling
WHEN EXISTS (SELECT 1 FROM pack_amp_spelling WHERE session_id = NEW.session_id AND amp_model_id = NEW.amp_model_id)
BEGIN
  SELECT RAISE(ABORT, 'pack_amp_spelling: an entry has one word a session, and it is never replaced');
END;


-- ---------------------------------------------------------------------------------------------
-- "_stays": a row goes only with its owner. A delete that cascades from the owner passes, since
-- the owner is gone by the time the cascade reaches the row.
-- ---------------------------------------------------------------------------------------------

CREATE TRIGGER audio_stays BEFORE DELETE ON audio
WHEN EXISTS (SELECT 1 FROM take_channel WHERE id = OLD.channel_id)
BEGIN
  SELECT RAISE(ABORT, 'audio: a recording goes only with its channel');
END;

CREATE TRIGGER audio_data_stays BEFORE DELETE ON audio_data
WHEN EXISTS (SELECT 1 FROM audio WHERE id = OLD.audio_id)
BEGIN
  SELECT RAISE(ABORT, 'audio_data: samples go only with their audio row');
END;

CREATE TRIGGER mix_pack_stays BEFORE DELETE ON mix
WHEN OLD.from_pack = 1 AND EXISTS (SELECT 1 FROM take WHERE id = OLD.take_id)
BEGIN
  SELECT RAISE(ABORT, 'mix: the author''s mix from a pack goes only with its take');
END;

CREATE TRIGGER mix_strip_pack_stays BEFORE DELETE ON mix_strip
WHEN EXISTS (SELECT 1 FROM mix WHERE id = OLD.mix_id AND from_pack = 1)
 AND EXISTS (SELECT 1 FROM take WHERE id = OLD.take_id)
BEGIN
  SELECT RAISE(ABORT, 'mix_strip: the author''s mix from a pack goes only with its take');
END;

CREATE TRIGGER mix_master_pack_stays BEFORE DELETE ON mix_master
WHEN EXISTS (SELECT 1 FROM mix JOIN take ON take.id = mix.take_id WHERE mix.id = OLD.mix_id AND mix.from_pack = 1)
BEGIN
  SELECT RAISE(ABORT, 'mix_master: the author''s mix from a pack goes only with its take');
END;

CREATE TRIGGER di_sample_data_stays BEFORE DELETE ON di_sample_data
WHEN EXISTS (SELECT 1 FROM di_sample WHERE id = OLD.di_sample_id)
BEGIN
  SELECT RAISE(ABORT, 'di_sample_data: samples go only with their DI sample');
END;

CREATE TRIGGER pack_mic_spelling_stays BEFORE DELETE ON pack_mic_spelling
WHEN EXISTS (SELECT 1 FROM pack_origin WHERE session_id = OLD.session_id)
 AND EXISTS (SELECT 1 FROM mic_model WHERE id = OLD.mic_model_id)
BEGIN
  SELECT RAISE(ABORT, 'pack_mic_spelling: the pack''s word goes only with the session''s origin or with the entry');
END;

CREATE TRIGGER pack_cab_spelling_stays BEFORE DELETE ON pack_cab_spelling
WHEN EXISTS (SELECT 1 FROM pack_origin WHERE session_id = OLD.session_id)
 AND EXISTS (SELECT 1 FROM cab_model WHERE id = OLD.cab_model_id)
BEGIN
  SELECT RAISE(ABORT, 'pack_cab_spelling: the pack''s word goes only with the session''s origin or with the entry');
END;

CREATE TRIGGER pack_speaker_spelling_stays BEFORE DELETE ON pack_speaker_spelling
WHEN EXISTS (SELECT 1 FROM pack_origin WHERE session_id = OLD.session_id)
 AND EXISTS (SELECT 1 FROM speaker_model WHERE id = OLD.speaker_model_id)
BEGIN
  SELECT RAISE(ABORT, 'pack_speaker_spelling: the pack''s word goes only with the session''s origin or with the entry');
END;

CREATE TRIGGER pack_amp_spelling_stays BEFORE DELETE ON pack_amp_spelling
WHEN EXISTS (SELECT 1 FROM pack_origin WHERE session_id = OLD.session_id)
 AND EXISTS (SELECT 1 FROM amp_model WHERE id = OLD.amp_model_id)
BEGIN
  SELECT RAISE(ABORT, 'pack_amp_spelling: the pack''s word goes only with the session''s origin or with the entry');
END;


-- ---------------------------------------------------------------------------------------------
-- "_fixed": the guarded columns never change (IS NOT, so NULL to a value is a change too); some
-- rows refuse every UPDATE.
-- ---------------------------------------------------------------------------------------------

CREATE TRIGGER instrument_fixed BEFORE UPDATE OF id, code ON instrument
WHEN NEW.id IS NOT OLD.id OR NEW.code IS NOT OLD.code
BEGIN
  SELECT RAISE(ABORT, 'instrument: a lookup row''s code and the values the rules read never change');
END;

CREATE TRIGGER enclosure_fixed BEFORE UPDATE OF id, code ON enclosure
WHEN NEW.id IS NOT OLD.id OR NEW.code IS NOT OLD.code
BEGIN
  SELECT RAISE(ABORT, 'enclosure: a lookup row''s code and the values the rules read never change');
END;

CREATE TRIGGER cab_back_fixed BEFORE UPDATE OF id, code ON cab_back
WHEN NEW.id IS NOT OLD.id OR NEW.code IS NOT OLD.code
BEGIN
  SELECT RAISE(ABORT, 'cab_back: a lookup row''s code and the values the rules read never change');
END;

CREATE TRIGGER amp_type_fixed BEFORE UPDATE OF id, code ON amp_type
WHEN NEW.id IS NOT OLD.id OR NEW.code IS NOT OLD.code
BEGIN
  SELECT RAISE(ABORT, 'amp_type: a lookup row''s code and the values the rules read never change');
END;

CREATE TRIGGER room_kind_fixed BEFORE UPDATE OF id, code ON room_kind
WHEN NEW.id IS NOT OLD.id OR NEW.code IS NOT OLD.code
BEGIN
  SELECT RAISE(ABORT, 'room_kind: a lookup row''s code and the values the rules read never change');
END;

CREATE TRIGGER mic_slot_fixed BEFORE UPDATE OF id, code, on_grille ON mic_slot
WHEN NEW.id IS NOT OLD.id OR NEW.code IS NOT OLD.code OR NEW.on_grille IS NOT OLD.on_grille
BEGIN
  SELECT RAISE(ABORT, 'mic_slot: a lookup row''s code and the values the rules read never change');
END;

CREATE TRIGGER length_unit_fixed BEFORE UPDATE OF id, code, mm_per_unit, for_session ON length_unit
WHEN NEW.id IS NOT OLD.id OR NEW.code IS NOT OLD.code OR NEW.mm_per_unit IS NOT OLD.mm_per_unit OR NEW.for_session IS NOT OLD.for_session
BEGIN
  SELECT RAISE(ABORT, 'length_unit: a lookup row''s code and the values the rules read never change');
END;

CREATE TRIGGER take_source_fixed BEFORE UPDATE OF id, code ON take_source
WHEN NEW.id IS NOT OLD.id OR NEW.code IS NOT OLD.code
BEGIN
  SELECT RAISE(ABORT, 'take_source: a lookup row''s code and the values the rules read never change');
END;

CREATE TRIGGER audio_role_fixed BEFORE UPDATE OF id, code ON audio_role
WHEN NEW.id IS NOT OLD.id OR NEW.code IS NOT OLD.code
BEGIN
  SELECT RAISE(ABORT, 'audio_role: a lookup row''s code and the values the rules read never change');
END;

CREATE TRIGGER sample_format_fixed BEFORE UPDATE OF id, code, bytes_per_sample ON sample_format
WHEN NEW.id IS NOT OLD.id OR NEW.code IS NOT OLD.code OR NEW.bytes_per_sample IS NOT OLD.bytes_per_sample
BEGIN
  SELECT RAISE(ABORT, 'sample_format: a lookup row''s code and the values the rules read never change');
END;

CREATE TRIGGER speaker_size_fixed BEFORE UPDATE OF id, inches ON speaker_size
WHEN NEW.id IS NOT OLD.id OR NEW.inches IS NOT OLD.inches
BEGIN
  SELECT RAISE(ABORT, 'speaker_size: a size never changes');
END;

CREATE TRIGGER filter_slope_fixed BEFORE UPDATE OF id, db_per_octave ON filter_slope
WHEN NEW.id IS NOT OLD.id OR NEW.db_per_octave IS NOT OLD.db_per_octave
BEGIN
  SELECT RAISE(ABORT, 'filter_slope: a slope never changes');
END;

CREATE TRIGGER mic_model_fixed BEFORE UPDATE OF id ON mic_model
WHEN NEW.id IS NOT OLD.id
BEGIN
  SELECT RAISE(ABORT, 'mic_model: a catalog entry stays under its id (a rename corrects its name)');
END;

CREATE TRIGGER speaker_model_fixed BEFORE UPDATE OF id ON speaker_model
WHEN NEW.id IS NOT OLD.id
BEGIN
  SELECT RAISE(ABORT, 'speaker_model: a catalog entry stays under its id (a rename corrects its name)');
END;

CREATE TRIGGER cab_model_fixed BEFORE UPDATE OF id ON cab_model
WHEN NEW.id IS NOT OLD.id
BEGIN
  SELECT RAISE(ABORT, 'cab_model: a catalog entry stays under its id (a rename corrects its name)');
END;

CREATE TRIGGER amp_model_fixed BEFORE UPDATE OF id ON amp_model
WHEN NEW.id IS NOT OLD.id
BEGIN
  SELECT RAISE(ABORT, 'amp_model: a catalog entry stays under its id (a rename corrects its name)');
END;

CREATE TRIGGER session_fixed BEFORE UPDATE OF id ON session
WHEN NEW.id IS NOT OLD.id
BEGIN
  SELECT RAISE(ABORT, 'session: a session stays under its id');
END;

CREATE TRIGGER rig_fixed BEFORE UPDATE OF id, session_id ON rig
WHEN NEW.id IS NOT OLD.id OR NEW.session_id IS NOT OLD.session_id
BEGIN
  SELECT RAISE(ABORT, 'rig: a rig stays in its session, under its id');
END;

CREATE TRIGGER session_scan_fixed BEFORE UPDATE OF session_id, slot_id ON session_scan
WHEN NEW.session_id IS NOT OLD.session_id OR NEW.slot_id IS NOT OLD.slot_id
BEGIN
  SELECT RAISE(ABORT, 'session_scan: a scan stays on its session and its slot');
END;

CREATE TRIGGER take_fixed BEFORE UPDATE OF id, session_id, number, source_id ON take
WHEN NEW.id IS NOT OLD.id OR NEW.session_id IS NOT OLD.session_id OR NEW.number IS NOT OLD.number OR NEW.source_id IS NOT OLD.source_id
BEGIN
  SELECT RAISE(ABORT, 'take: its id, session, number and source never change');
END;

CREATE TRIGGER take_sweep_fixed BEFORE UPDATE OF take_id ON take_sweep
WHEN NEW.take_id IS NOT OLD.take_id
BEGIN
  SELECT RAISE(ABORT, 'take_sweep: a sweep stays on its take');
END;

CREATE TRIGGER take_channel_fixed BEFORE UPDATE OF id, take_id, ordinal, input_channel, source_file_name ON take_channel
WHEN NEW.id IS NOT OLD.id OR NEW.take_id IS NOT OLD.take_id OR NEW.ordinal IS NOT OLD.ordinal
  OR NEW.input_channel IS NOT OLD.input_channel OR NEW.source_file_name IS NOT OLD.source_file_name
BEGIN
  SELECT RAISE(ABORT, 'take_channel: its id, take, ordinal, input and file never change');
END;

CREATE TRIGGER channel_measurement_fixed BEFORE UPDATE OF channel_id ON channel_measurement
WHEN NEW.channel_id IS NOT OLD.channel_id
BEGIN
  SELECT RAISE(ABORT, 'channel_measurement: a measurement stays on its channel');
END;

CREATE TRIGGER audio_immutable BEFORE UPDATE ON audio
BEGIN
  SELECT RAISE(ABORT, 'audio: written once with its samples, never changed');
END;

CREATE TRIGGER audio_data_immutable BEFORE UPDATE ON audio_data
BEGIN
  SELECT RAISE(ABORT, 'audio_data: samples are written once, never changed');
END;

CREATE TRIGGER mix_fixed BEFORE UPDATE OF id, take_id, from_pack ON mix
WHEN NEW.id IS NOT OLD.id OR NEW.take_id IS NOT OLD.take_id OR NEW.from_pack IS NOT OLD.from_pack
BEGIN
  SELECT RAISE(ABORT, 'mix: a mix stays on its take, under its id, the author''s or the guitarist''s');
END;

CREATE TRIGGER mix_pack_fixed BEFORE UPDATE ON mix
WHEN OLD.from_pack = 1
BEGIN
  SELECT RAISE(ABORT, 'mix: the author''s mix from a pack never changes; save the change as a mix of your own');
END;

CREATE TRIGGER mix_strip_fixed BEFORE UPDATE OF mix_id, channel_id, take_id ON mix_strip
WHEN NEW.mix_id IS NOT OLD.mix_id OR NEW.channel_id IS NOT OLD.channel_id OR NEW.take_id IS NOT OLD.take_id
BEGIN
  SELECT RAISE(ABORT, 'mix_strip: a strip stays on its mix and its channel');
END;

CREATE TRIGGER mix_strip_pack_fixed BEFORE UPDATE ON mix_strip
WHEN EXISTS (SELECT 1 FROM mix WHERE id = OLD.mix_id AND from_pack = 1)
BEGIN
  SELECT RAISE(ABORT, 'mix_strip: the author''s mix from a pack never changes; save the change as a mix of your own');
END;

CREATE TRIGGER mix_master_fixed BEFORE UPDATE OF mix_id ON mix_master
WHEN NEW.mix_id IS NOT OLD.mix_id
BEGIN
  SELECT RAISE(ABORT, 'mix_master: a master stays on its mix');
END;

CREATE TRIGGER mix_master_pack_fixed BEFORE UPDATE ON mix_master
WHEN EXISTS (SELECT 1 FROM mix WHERE id = OLD.mix_id AND from_pack = 1)
BEGIN
  SELECT RAISE(ABORT, 'mix_master: the author''s mix from a pack never changes; save the change as a mix of your own');
END;

CREATE TRIGGER di_sample_fixed BEFORE UPDATE OF id, format_id, channels, sample_rate, frames ON di_sample
WHEN NEW.id IS NOT OLD.id OR NEW.format_id IS NOT OLD.format_id OR NEW.channels IS NOT OLD.channels
  OR NEW.sample_rate IS NOT OLD.sample_rate OR NEW.frames IS NOT OLD.frames
BEGIN
  SELECT RAISE(ABORT, 'di_sample: its id, format, channels, rate and length never change');
END;

CREATE TRIGGER di_sample_data_immutable BEFORE UPDATE ON di_sample_data
BEGIN
  SELECT RAISE(ABORT, 'di_sample_data: samples are written once, never changed');
END;

CREATE TRIGGER pack_origin_fixed BEFORE UPDATE ON pack_origin
BEGIN
  SELECT RAISE(ABORT, 'pack_origin: where a session came from never changes');
END;

CREATE TRIGGER pack_card_fixed BEFORE UPDATE OF session_id, pack_uid ON pack_card
WHEN NEW.session_id IS NOT OLD.session_id OR NEW.pack_uid IS NOT OLD.pack_uid
BEGIN
  SELECT RAISE(ABORT, 'pack_card: a card stays on its session, under the uid its re-issues keep');
END;

CREATE TRIGGER pack_mic_spelling_fixed BEFORE UPDATE ON pack_mic_spelling
BEGIN
  SELECT RAISE(ABORT, 'pack_mic_spelling: the pack''s word never changes');
END;

CREATE TRIGGER pack_cab_spelling_fixed BEFORE UPDATE ON pack_cab_spelling
BEGIN
  SELECT RAISE(ABORT, 'pack_cab_spelling: the pack''s word never changes');
END;

CREATE TRIGGER pack_speaker_spelling_fixed BEFORE UPDATE ON pack_speaker_spelling
BEGIN
  SELECT RAISE(ABORT, 'pack_speaker_spelling: the pack''s word never changes');
END;

CREATE TRIGGER pack_amp_spelling_fixed BEFORE UPDATE ON pack_amp_spelling
BEGIN
  SELECT RAISE(ABORT, 'pack_amp_spelling: the pack''s word never changes');
END;


-- ---------------------------------------------------------------------------------------------
-- "_touch": updated_at follows every UPDATE. Recursive triggers being off, the touch's own UPDATE
-- does not fire it again.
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

CREATE TRIGGER take_source_touch AFTER UPDATE ON take_source FOR EACH ROW
BEGIN
  UPDATE take_source SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER audio_role_touch AFTER UPDATE ON audio_role FOR EACH ROW
BEGIN
  UPDATE audio_role SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER sample_format_touch AFTER UPDATE ON sample_format FOR EACH ROW
BEGIN
  UPDATE sample_format SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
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

CREATE TRIGGER session_touch AFTER UPDATE ON session FOR EACH ROW
BEGIN
  UPDATE session SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER rig_touch AFTER UPDATE ON rig FOR EACH ROW
BEGIN
  UPDATE rig SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER session_scan_touch AFTER UPDATE ON session_scan FOR EACH ROW
BEGIN
  UPDATE session_scan SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER)
  WHERE session_id = NEW.session_id AND slot_id = NEW.slot_id;
END;

CREATE TRIGGER take_touch AFTER UPDATE ON take FOR EACH ROW
BEGIN
  UPDATE take SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER take_sweep_touch AFTER UPDATE ON take_sweep FOR EACH ROW
BEGIN
  UPDATE take_sweep SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE take_id = NEW.take_id;
END;

CREATE TRIGGER take_channel_touch AFTER UPDATE ON take_channel FOR EACH ROW
BEGIN
  UPDATE take_channel SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER channel_measurement_touch AFTER UPDATE ON channel_measurement FOR EACH ROW
BEGIN
  UPDATE channel_measurement SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE channel_id = NEW.channel_id;
END;

-- audio: no UPDATE reaches this one (audio_immutable refuses them all); it keeps the family whole.
CREATE TRIGGER audio_touch AFTER UPDATE ON audio FOR EACH ROW
BEGIN
  UPDATE audio SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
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

CREATE TRIGGER di_sample_touch AFTER UPDATE ON di_sample FOR EACH ROW
BEGIN
  UPDATE di_sample SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE id = NEW.id;
END;

CREATE TRIGGER pack_card_touch AFTER UPDATE ON pack_card FOR EACH ROW
BEGIN
  UPDATE pack_card SET updated_at = CAST(unixepoch('subsec') * 1000 AS INTEGER) WHERE session_id = NEW.session_id;
END;
