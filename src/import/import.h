#pragma once
// Import of a recorder memory image into the database: samples into POZYCJE once
// per recorder and time, deliveries into DOSTAWY opened by start records and
// closed by end records. Repeatable: what is stored already is recognised and
// skipped, and only a delivery's end can move (earlier) on a later import.
//
// The stored result equals that of examining the records one by one and
// committing each change at once. For speed the import works in batches (up to
// 16,384 records each), each one transaction: it looks the
// batch's stored samples up in bulk and sends samples a block of rows at a time.
//
// Imports of one recorder take turns batch by batch, also from other programs
// and workstations: a batch with changes to store locks the recorder's registry
// row, then reads the recorder's deliveries and stored samples as committed,
// and holds the lock until its commit. So it always sees everything another
// import committed, and two imports of the same records store them once. A
// batch is first examined without the lock: a re-import, where everything is
// stored, takes no lock and writes nothing.
//
// A failure loses at most the batch not yet committed, and importing the same
// image again completes the work.
//
// At its end, in one transaction, the import keeps the summaries of the
// deliveries it opened, closed or added samples to (db/deliverysummaries.h), and
// the image it read and what it did as evidence
// (db/evidence.h): the image once per SHA-256, an event of the journal for
// every import, a re-import included.
#include <QString>

#include <functional>

class DataModule;
class HeaderBlock;

struct ImportCallbacks {
    // Called for a recorder that is not registered: true when it has been saved
    // to REJESTRATORY. Without it (or on false) the image is abandoned and
    // nothing is stored.
    std::function<bool(int serialNumber, const HeaderBlock &header)> registerRecorder;
    // Record bytes done and to do, at least every 100 ms while records are read.
    std::function<void(qint64 done, qint64 total)> progress;
    // Asked after every record: true ends the import there, with all that was
    // stored so far committed.
    std::function<bool()> cancelRequested;
    // On: at its end the import keeps the summaries (db/deliverysummaries.h) of
    // the deliveries it changed. Off: it leaves them to the first look at them
    // (the benchmark's baseline).
    bool keepSummaries = true;
};

struct ImportSummary {
    int serialNumber = 0;
    bool abandoned = false;  // the recorder was not registered: nothing stored
    bool cancelled = false;
    qint64 samplesStored = 0;
    qint64 samplesSkipped = 0;  // stored already (or refused by the database)
    int deliveriesOpened = 0;
    int endsSet = 0;            // deliveries whose end this import set or moved
};

// Imports one image file. Throws Error before anything is stored for a file
// that cannot be read, is no image (shorter than its header block) or has a
// blank header (an erased recorder); throws fb::DbError when the database fails
// (a lost connection), keeping what was committed and saying so.
ImportSummary importImage(DataModule &dm, const QString &path, const ImportCallbacks &callbacks = {});
