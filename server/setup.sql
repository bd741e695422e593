-- SPDX-License-Identifier: GPL-3.0-or-later
-- Tallyfern's database on a school's PostgreSQL server (15 or later).
-- Run once by the server's administrator, as a superuser:
--     psql -v ON_ERROR_STOP=1 -f server/setup.sql
-- Running it again changes nothing that is already there, and brings the functions and the
-- privileges up to date.
--
-- Roles:
--   tallyfern_owner    owns the tables and the functions; nobody logs in as it.
--   tallyfern_lab      the group of lab machines' login roles: calls the hand-in functions only.
--   tallyfern_teacher  the group of teachers' login roles: reads results, imports question sets.
\set ON_ERROR_STOP 1
SET client_min_messages = warning;

SELECT 'CREATE DATABASE tallyfern'
WHERE NOT EXISTS (SELECT FROM pg_database WHERE datname = 'tallyfern') \gexec

DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'tallyfern_owner') THEN
        CREATE ROLE tallyfern_owner NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'tallyfern_lab') THEN
        CREATE ROLE tallyfern_lab NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'tallyfern_teacher') THEN
        CREATE ROLE tallyfern_teacher NOLOGIN;
    END IF;
END
$$;

-- Only the two groups may connect; nobody may make temporary tables in it.
REVOKE ALL ON DATABASE tallyfern FROM PUBLIC;
GRANT CONNECT ON DATABASE tallyfern TO tallyfern_lab, tallyfern_teacher;

\connect tallyfern
\set ON_ERROR_STOP 1
SET client_min_messages = warning;

REVOKE ALL ON SCHEMA public FROM PUBLIC;
CREATE SCHEMA IF NOT EXISTS tallyfern AUTHORIZATION tallyfern_owner;
REVOKE ALL ON SCHEMA tallyfern FROM PUBLIC;
GRANT USAGE ON SCHEMA tallyfern TO tallyfern_lab, tallyfern_teacher;

-- Functions are callable by PUBLIC unless told otherwise: these are not.
ALTER DEFAULT PRIVILEGES FOR ROLE tallyfern_owner REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;

SET ROLE tallyfern_owner;

CREATE TABLE IF NOT EXISTS tallyfern.settings (
    name       text PRIMARY KEY,
    value      text NOT NULL,
    changed_at timestamptz NOT NULL DEFAULT now(),
    changed_by text NOT NULL DEFAULT session_user
);

-- Every import is kept; the newest is the lab's current set.
CREATE TABLE IF NOT EXISTS tallyfern.question_sets (
    id          bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    questions   text NOT NULL,                 -- the stored "ques" value
    subject     text NOT NULL,
    sha256      text NOT NULL,                 -- hex SHA-256 of the questions' UTF-8 bytes
    imported_at timestamptz NOT NULL DEFAULT now(),
    imported_by text NOT NULL DEFAULT session_user
);

-- One row per test started, keyed by the id the lab machine gave it.
CREATE TABLE IF NOT EXISTS tallyfern.attempts (
    id             uuid PRIMARY KEY,
    roll_number    text NOT NULL,
    name           text NOT NULL,
    name_typed     text NOT NULL,
    class          text NOT NULL,
    subject        text NOT NULL,
    student_key    text NOT NULL,
    question_set   text NOT NULL,
    started_at     timestamptz,
    submitted_at   timestamptz,
    question_count integer NOT NULL CHECK (question_count >= 0),
    score          integer CHECK (score BETWEEN 0 AND question_count),
    answers        jsonb NOT NULL CHECK (jsonb_typeof(answers) = 'array'),
    host           text NOT NULL,
    account        text NOT NULL,
    carried_over   boolean NOT NULL DEFAULT false,
    machine        text NOT NULL DEFAULT session_user,   -- the login role that handed it in
    received_at    timestamptz NOT NULL DEFAULT now(),
    CHECK ((score IS NULL) = (submitted_at IS NULL) OR carried_over)
);
CREATE INDEX IF NOT EXISTS attempts_received_at ON tallyfern.attempts (received_at);
CREATE INDEX IF NOT EXISTS attempts_student_key ON tallyfern.attempts (student_key);
-- The results' order, as the teacher's pages read them: read along it, 100,000 records need no sort.
CREATE INDEX IF NOT EXISTS attempts_results_order
    ON tallyfern.attempts (carried_over DESC, (coalesce(submitted_at, started_at, received_at)), id);

-- What each lab machine last said about itself: when it handed in, how many records wait there.
CREATE TABLE IF NOT EXISTS tallyfern.machines (
    machine      text PRIMARY KEY,                -- the login role
    host         text NOT NULL,
    waiting      integer NOT NULL CHECK (waiting >= 0),
    last_hand_in timestamptz,
    reported_at  timestamptz NOT NULL DEFAULT now()
);

-- Made by an earlier version of this file: the hand-in function now wakes the teachers itself,
-- once per batch instead of once per row.
DROP TRIGGER IF EXISTS attempts_notify ON tallyfern.attempts;
DROP FUNCTION IF EXISTS tallyfern.notify_attempt();

-- Hands in attempts: a JSON array of records, each an object with the columns' names (started_at
-- and submitted_at as ISO-8601 text, answers an array, carried_over a boolean). A repeated hand-in
-- of an id changes nothing, except that the submitted version replaces a started-only one handed
-- in earlier by the same machine (its question count too: the started version counted the set the
-- machine held at the start, the submitted one the questions answered). Returns how many records
-- were stored or completed. New or
-- completed records wake every listening teacher's page (NOTIFY tallyfern_attempts); the payload
-- names the machine only, since an attempt's id is what completes it.
CREATE OR REPLACE FUNCTION tallyfern.hand_in_attempts(p_records jsonb)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    changed integer;
BEGIN
    INSERT INTO tallyfern.attempts AS a (id, roll_number, name, name_typed, class, subject, student_key,
        question_set, started_at, submitted_at, question_count, score, answers, host, account, carried_over)
    SELECT DISTINCT ON (r.id) r.id, r.roll_number, r.name, r.name_typed, r.class, r.subject, r.student_key,
        r.question_set, r.started_at, r.submitted_at, r.question_count, r.score, r.answers, r.host, r.account,
        coalesce(r.carried_over, false)
    FROM jsonb_to_recordset(p_records) AS r(id uuid, roll_number text, name text, name_typed text, class text,
        subject text, student_key text, question_set text, started_at timestamptz, submitted_at timestamptz,
        question_count integer, score integer, answers jsonb, host text, account text, carried_over boolean)
    ORDER BY r.id, r.submitted_at IS NULL  -- one version per id in a batch, the submitted one
    ON CONFLICT (id) DO UPDATE
        SET submitted_at = EXCLUDED.submitted_at, score = EXCLUDED.score, answers = EXCLUDED.answers,
            question_count = EXCLUDED.question_count, received_at = now()
        WHERE a.submitted_at IS NULL AND EXCLUDED.submitted_at IS NOT NULL
          AND a.machine = session_user AND a.student_key = EXCLUDED.student_key;
    GET DIAGNOSTICS changed = ROW_COUNT;
    IF changed > 0 THEN
        PERFORM pg_notify('tallyfern_attempts', session_user);
    END IF;
    RETURN changed;
END
$$;

-- Hands in one record (an object as above); true when it was stored or completed.
CREATE OR REPLACE FUNCTION tallyfern.hand_in_attempt(p_record jsonb)
RETURNS boolean
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT tallyfern.hand_in_attempts(jsonb_build_array(p_record)) > 0;
$$;

-- Hands in the started version of a record: whatever result it carries is left out.
CREATE OR REPLACE FUNCTION tallyfern.start_attempt(p_record jsonb)
RETURNS boolean
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT tallyfern.hand_in_attempt(p_record - 'submitted_at' - 'score');
$$;

-- A lab machine says how many records still wait on it (after each round of hand-ins).
CREATE OR REPLACE FUNCTION tallyfern.report_machine(p_host text, p_waiting integer, p_handed_in boolean)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    INSERT INTO tallyfern.machines AS m (machine, host, waiting, last_hand_in)
    VALUES (session_user, p_host, p_waiting, CASE WHEN p_handed_in THEN now() END)
    ON CONFLICT (machine) DO UPDATE
        SET host = EXCLUDED.host, waiting = EXCLUDED.waiting, reported_at = now(),
            last_hand_in = coalesce(EXCLUDED.last_hand_in, m.last_hand_in);
$$;

-- The lab's current question set and its subject: no row until a set was imported.
CREATE OR REPLACE FUNCTION tallyfern.current_question_set()
RETURNS TABLE (questions text, subject text, sha256 text, imported_at timestamptz)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT q.questions, q.subject, q.sha256, q.imported_at
    FROM tallyfern.question_sets q ORDER BY q.id DESC LIMIT 1;
$$;

-- A teacher's import: the set and its subject become the lab's current ones. Every listening lab
-- machine is woken (NOTIFY tallyfern_question_set, the set's id as payload) and fetches it for its
-- next test.
CREATE OR REPLACE FUNCTION tallyfern.import_question_set(p_questions text, p_subject text)
RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    imported bigint;
BEGIN
    INSERT INTO tallyfern.question_sets (questions, subject, sha256)
    VALUES (p_questions, p_subject, encode(sha256(convert_to(p_questions, 'UTF8')), 'hex'))
    RETURNING id INTO imported;
    PERFORM pg_notify('tallyfern_question_set', imported::text);
    RETURN imported;
END
$$;

RESET ROLE;

-- A lab machine cut off the network says no goodbye: its session ends after about a minute of
-- silence rather than the system's two hours, so the teacher's Dashboard soon shows it offline.
ALTER DATABASE tallyfern SET tcp_keepalives_idle = 30;
ALTER DATABASE tallyfern SET tcp_keepalives_interval = 10;
ALTER DATABASE tallyfern SET tcp_keepalives_count = 3;

-- Default privileges cover functions made from now on; these lines cover those made by an
-- earlier run too.
REVOKE ALL ON ALL TABLES IN SCHEMA tallyfern FROM PUBLIC, tallyfern_lab, tallyfern_teacher;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA tallyfern FROM PUBLIC, tallyfern_lab, tallyfern_teacher;

GRANT EXECUTE ON FUNCTION
    tallyfern.hand_in_attempts(jsonb), tallyfern.hand_in_attempt(jsonb), tallyfern.start_attempt(jsonb),
    tallyfern.report_machine(text, integer, boolean),
    tallyfern.current_question_set()
    TO tallyfern_lab;

GRANT SELECT ON tallyfern.attempts, tallyfern.machines, tallyfern.question_sets, tallyfern.settings
    TO tallyfern_teacher;
GRANT EXECUTE ON FUNCTION tallyfern.import_question_set(text, text), tallyfern.current_question_set()
    TO tallyfern_teacher;
