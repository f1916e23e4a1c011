<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>ConfigBlock</name>
    <message>
        <source>%1: %2 is out of range %3 .. %4</source>
        <translation>%1: значение %2 вне допустимого диапазона %3 .. %4</translation>
    </message>
    <message>
        <source>%1: no such header field</source>
        <translation>%1: такого поля заголовка нет</translation>
    </message>
    <message>
        <source>%1: this field cannot be set</source>
        <translation>%1: это поле нельзя изменить</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not 0 or 1</source>
        <translation>%1: «%2» — не 0 и не 1</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a number</source>
        <translation>%1: «%2» — не число</translation>
    </message>
</context>
<context>
    <name>HeaderBlock</name>
    <message>
        <source>Not a recorder image: %1 bytes hold no 512-byte header block</source>
        <translation>Это не образ памяти регистратора: в %1 байтах нет 512-байтового блока заголовка</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>Не удалось открыть %1: %2</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Не удалось прочитать %1: %2</translation>
    </message>
    <message>
        <source>%1 is not a recorder image: it has no 512-byte header block</source>
        <translation>%1 — не образ памяти регистратора: в нём нет 512-байтового блока заголовка</translation>
    </message>
</context>
<context>
    <name>OutputFile</name>
    <message>
        <source>Cannot create the file %1: %2</source>
        <translation>Не удалось создать файл %1: %2</translation>
    </message>
    <message>
        <source>Cannot write the file %1: %2</source>
        <translation>Не удалось записать файл %1: %2</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Drive</source>
        <translation>Диск</translation>
    </message>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>Папка</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
</context>
<context>
    <name>UnbufferedRead</name>
    <message>
        <source>%1: unbuffered reads take a multiple of 512 bytes, not %2</source>
        <translation>%1: чтение без буфера идёт блоками, кратными 512 байтам, а не %2</translation>
    </message>
</context>
<context>
    <name>backup</name>
    <message>
        <source>Cannot read the backup file %1: %2</source>
        <translation>Не удалось прочитать файл резервной копии %1: %2</translation>
    </message>
    <message>
        <source>The database %1 exists already</source>
        <translation>База %1 уже существует</translation>
    </message>
</context>
<context>
    <name>connection</name>
    <message>
        <source>Another program has the database %1 open; close it first (a database file in the program folder serves one program at a time)</source>
        <translation>База данных %1 открыта другой программой; сначала закройте её (файл базы данных в папке программы одновременно служит только одной программе)</translation>
    </message>
    <message>
        <source>Cannot create the database %1: the folder %2 does not exist</source>
        <translation>Не удалось создать базу данных %1: папки %2 нет</translation>
    </message>
    <message>
        <source>Cannot create the database %1: this user may not write in the folder %2</source>
        <translation>Не удалось создать базу данных %1: у этого пользователя нет права записи в папку %2</translation>
    </message>
</context>
<context>
    <name>evidence</name>
    <message>
        <source>The stored memory image %1 (SHA-256 %2) is damaged: its bytes no longer match its SHA-256</source>
        <translation>Сохранённый оригинал памяти %1 (SHA-256 %2) повреждён: его байты больше не соответствуют SHA-256</translation>
    </message>
</context>
<context>
    <name>fb</name>
    <message>
        <source>Database not connected</source>
        <translation>Нет соединения с базой данных</translation>
    </message>
    <message>
        <source>Database already connected</source>
        <translation>Соединение с базой данных уже установлено</translation>
    </message>
    <message>
        <source>Transaction is active already</source>
        <translation>Транзакция уже начата</translation>
    </message>
    <message>
        <source>Unknown transaction parameter </source>
        <translation>Неизвестный параметр транзакции </translation>
    </message>
    <message>
        <source>Transaction is not active</source>
        <translation>Транзакция не начата</translation>
    </message>
    <message>
        <source>Parameter %1 not found in: %2</source>
        <translation>Параметр %1 не найден в запросе: %2</translation>
    </message>
    <message>
        <source>Parameter %1 out of range</source>
        <translation>Параметра %1 нет</translation>
    </message>
    <message>
        <source>Parameter %1: a number is expected</source>
        <translation>Параметр %1: ожидается число</translation>
    </message>
    <message>
        <source>Parameter %1: a date and time is expected</source>
        <translation>Параметр %1: ожидаются дата и время</translation>
    </message>
    <message>
        <source>Parameter %1: unsupported type %2</source>
        <translation>Параметр %1: тип %2 не поддерживается</translation>
    </message>
    <message>
        <source>Field %1 not found</source>
        <translation>Поле %1 не найдено</translation>
    </message>
    <message>
        <source>Field %1 out of range</source>
        <translation>Поля %1 нет</translation>
    </message>
    <message>
        <source>No current row</source>
        <translation>Нет текущей строки</translation>
    </message>
    <message>
        <source>Field %1 is not a number</source>
        <translation>Поле %1 — не число</translation>
    </message>
    <message>
        <source>Field %1 is not a date and time</source>
        <translation>Поле %1 — не дата и время</translation>
    </message>
    <message>
        <source>Cannot create the engine&apos;s lock folder %1: %2</source>
        <translation>Не удалось создать папку блокировок сервера базы данных %1: %2</translation>
    </message>
    <message>
        <source>The engine&apos;s lock folder %1 is not this user&apos;s own folder: remove it, or name another folder in FIREBIRD_LOCK</source>
        <translation>Папка блокировок сервера базы данных %1 не принадлежит этому пользователю: удалите её или укажите другую папку в FIREBIRD_LOCK</translation>
    </message>
    <message>
        <source>Cannot make the engine&apos;s lock folder %1 private: %2</source>
        <translation>Не удалось закрыть папку блокировок сервера базы данных %1 от других пользователей: %2</translation>
    </message>
    <message>
        <source>The service manager&apos;s reply is cut short</source>
        <translation>Ответ менеджера служб сервера базы данных оборван</translation>
    </message>
    <message>
        <source>The service manager replied with the unknown item %1</source>
        <translation>Менеджер служб сервера базы данных ответил неизвестным элементом %1</translation>
    </message>
</context>
<context>
    <name>import</name>
    <message>
        <source>%1 holds no recorder data: its header is blank (an erased recorder); nothing was imported</source>
        <translation>В %1 нет данных регистратора: заголовок пуст (регистратор стёрт); ничего не импортировано</translation>
    </message>
    <message>
        <source>The import of %1 stopped: the database connection was lost (%2). What was stored so far is kept; importing the same image again completes it.</source>
        <translation>Импорт %1 прерван: потеряно соединение с базой данных (%2). Уже сохранённые данные остаются; повторный импорт того же образа завершит его.</translation>
    </message>
    <message>
        <source>The import stopped: every delivery identifier from 1 to 2147483647 is taken, so no new delivery can be stored. What was stored before is kept.</source>
        <translation>Импорт прерван: заняты все номера рейсов от 1 до 2147483647, новый рейс сохранить нельзя. Уже сохранённые данные остаются.</translation>
    </message>
</context>
<context>
    <name>readout</name>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>Не удалось открыть %1: %2</translation>
    </message>
    <message>
        <source>Cannot create %1: %2</source>
        <translation>Не удалось создать %1: %2</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Не удалось прочитать %1: %2</translation>
    </message>
    <message>
        <source>Cannot read %1: the file ended after %2 of %3 bytes</source>
        <translation>Не удалось прочитать %1: файл закончился после %2 из %3 байт</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Не удалось записать %1: %2</translation>
    </message>
</context>
<context>
    <name>textexport</name>
    <message>
        <source>there is no delivery %1</source>
        <translation>Рейс %1 не найден</translation>
    </message>
</context>
<context>
    <name>verify</name>
    <message>
        <source>%1 stored %2, original %3</source>
        <translation>%1: в базе %2, в оригинале %3</translation>
    </message>
    <message>
        <source>in the original, not stored</source>
        <translation>есть в оригинале, нет в базе</translation>
    </message>
    <message>
        <source>no stored image holds a sample at this time</source>
        <translation>ни один сохранённый оригинал не содержит измерения в это время</translation>
    </message>
    <message>
        <source>no stored image starts a delivery at this time</source>
        <translation>ни один сохранённый оригинал не начинает рейс в это время</translation>
    </message>
    <message>
        <source>in the original, not stored (end %1, number %2)</source>
        <translation>есть в оригинале, нет в базе (конец %1, номер %2)</translation>
    </message>
</context>
</TS>
