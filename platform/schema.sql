-- KOPR.mdb: the program's database. Applied idempotently by ApplySchema: every table is
-- created when missing, and a column missing from an existing table is added. Write one column
-- per line. Text columns compare without regard to letter case, as Access does.

-- Operators who log in.
CREATE TABLE IF NOT EXISTS "系统用户表" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "Czy" TEXT COLLATE NOCASE,
  "pass" TEXT,
  "czyqx" TEXT COLLATE NOCASE
);

-- Users kept by the user manager (passwords as MD5 digests).
CREATE TABLE IF NOT EXISTS "User" (
  "UserID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "UserName" TEXT COLLATE NOCASE UNIQUE,
  "UserPW" TEXT,
  "UserStyle" INTEGER
);

-- The quality-certificate file's path, in row 1.
CREATE TABLE IF NOT EXISTS "路径" (
  "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
  "路径" TEXT COLLATE NOCASE
);
INSERT INTO "路径" ("ID", "路径") SELECT 1, NULL WHERE NOT EXISTS (SELECT 1 FROM "路径" WHERE "ID" = 1);
