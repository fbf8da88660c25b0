       IDENTIFICATION DIVISION.
       PROGRAM-ID. CLAIMHOST.
      * A host program for KVPAY042. It reads a file of claims, one a
      * line, each line the claim, provider and area index records;
      * calls the routine once per claim, as any host does; and writes
      * the result and payment records of each claim, one line each, to
      * standard output. A line that is not a claim gets a blank line.
      *
      * Usage: kvpay-cobol-host FILE
      * Exit status 0 when every line was priced (a rejected claim is a
      * priced line), 1 when some lines were not claims, 2 when FILE
      * cannot be read or is a directory.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT CLAIM-FILE ASSIGN TO WS-INPUT-NAME
               ORGANIZATION IS LINE SEQUENTIAL
               FILE STATUS IS WS-INPUT-STATUS.
       DATA DIVISION.
       FILE SECTION.
      * Longer than any claim line, so that a long line shows as one.
       FD  CLAIM-FILE
           RECORD IS VARYING IN SIZE FROM 0 TO 4096 CHARACTERS
           DEPENDING ON WS-LINE-LENGTH.
       01  CLAIM-LINE                     PIC X(4096).
       WORKING-STORAGE SECTION.
           COPY "kvpay-records.cpy".
       01  RESERVED-PARAMETER             PIC X.
       01  WS-INPUT-NAME                  PIC X(4096).
       01  WS-INPUT-STATUS                PIC XX.
      * The name as C reads it, ended by a NUL byte.
       01  WS-C-INPUT-NAME                PIC X(4097).
       01  WS-DIRECTORY                   USAGE POINTER.
       01  WS-LINE-LENGTH                 PIC 9(9) COMP.
       01  WS-CLAIM-LINE-LENGTH                PIC 9(9) COMP.
       01  WS-PROVIDER-AT                 PIC 9(9) COMP.
       01  WS-WAGE-INDEX-AT               PIC 9(9) COMP.
       01  WS-CALL-RESULT                 USAGE BINARY-LONG SIGNED.
       01  WS-AT-END                      PIC X VALUE "N".
           88  END-OF-CLAIMS                    VALUE "Y".
       01  WS-COUNTS.
           05  WS-LINES                   PIC 9(9) VALUE 0.
           05  WS-PRICED                  PIC 9(9) VALUE 0.
           05  WS-REJECTED                PIC 9(9) VALUE 0.
           05  WS-BAD-LINES               PIC 9(9) VALUE 0.
       01  WS-SHOWN                       PIC Z(8)9.
       01  WS-EXIT-STATUS                 PIC 9 VALUE 0.

       PROCEDURE DIVISION.
       MAIN-PROGRAM.
           ACCEPT WS-INPUT-NAME FROM ARGUMENT-VALUE
           IF WS-INPUT-NAME = SPACES
               DISPLAY "usage: kvpay-cobol-host FILE" UPON SYSERR
               MOVE 2 TO RETURN-CODE
               STOP RUN
           END-IF
      * A line holds the three input records one after the other.
           COMPUTE WS-PROVIDER-AT = LENGTH OF CLAIM-RECORD + 1
           COMPUTE WS-WAGE-INDEX-AT =
               WS-PROVIDER-AT + LENGTH OF PROVIDER-RECORD
           COMPUTE WS-CLAIM-LINE-LENGTH =
               WS-WAGE-INDEX-AT + LENGTH OF WAGE-INDEX-RECORD - 1
      * A directory opens as a file without lines; it is no input.
           PERFORM REFUSE-A-DIRECTORY
           OPEN INPUT CLAIM-FILE
           IF WS-INPUT-STATUS NOT = "00"
               DISPLAY "kvpay-cobol-host: cannot open "
                   FUNCTION TRIM(WS-INPUT-NAME)
                   " (file status " WS-INPUT-STATUS ")" UPON SYSERR
               MOVE 2 TO RETURN-CODE
               STOP RUN
           END-IF
           PERFORM UNTIL END-OF-CLAIMS
               READ CLAIM-FILE
                   AT END
                       SET END-OF-CLAIMS TO TRUE
                   NOT AT END
                       ADD 1 TO WS-LINES
                       PERFORM PRICE-ONE-LINE
               END-READ
               IF WS-INPUT-STATUS NOT = "00" AND NOT = "10"
                   DISPLAY "kvpay-cobol-host: "
                       FUNCTION TRIM(WS-INPUT-NAME)
                       ": read error (file status " WS-INPUT-STATUS ")"
                       UPON SYSERR
                   MOVE 2 TO WS-EXIT-STATUS
                   SET END-OF-CLAIMS TO TRUE
               END-IF
           END-PERFORM
           CLOSE CLAIM-FILE
           PERFORM REPORT-COUNTS
           MOVE WS-EXIT-STATUS TO RETURN-CODE
           STOP RUN.

       REFUSE-A-DIRECTORY.
           MOVE LOW-VALUES TO WS-C-INPUT-NAME
           STRING FUNCTION TRIM(WS-INPUT-NAME TRAILING)
               DELIMITED BY SIZE INTO WS-C-INPUT-NAME
           CALL "opendir" USING BY REFERENCE WS-C-INPUT-NAME
               RETURNING WS-DIRECTORY
           END-CALL
           IF WS-DIRECTORY NOT = NULL
               CALL "closedir" USING BY VALUE WS-DIRECTORY END-CALL
               DISPLAY "kvpay-cobol-host: cannot open "
                   FUNCTION TRIM(WS-INPUT-NAME)
                   ": it is a directory" UPON SYSERR
               MOVE 2 TO RETURN-CODE
               STOP RUN
           END-IF.

       PRICE-ONE-LINE.
           IF WS-LINE-LENGTH NOT = WS-CLAIM-LINE-LENGTH
               ADD 1 TO WS-BAD-LINES
               IF WS-EXIT-STATUS = 0
                   MOVE 1 TO WS-EXIT-STATUS
               END-IF
               MOVE WS-LINES TO WS-SHOWN
               DISPLAY "kvpay-cobol-host: "
                   FUNCTION TRIM(WS-INPUT-NAME) ":"
                   FUNCTION TRIM(WS-SHOWN) ": not a claim line"
                   UPON SYSERR
      * Its output line is blank, so that every line keeps its place.
               MOVE SPACES TO RESULT-RECORD PAYMENT-RECORD
               DISPLAY RESULT-RECORD PAYMENT-RECORD
               EXIT PARAGRAPH
           END-IF
           MOVE CLAIM-LINE(1:LENGTH OF CLAIM-RECORD) TO CLAIM-RECORD
           MOVE CLAIM-LINE(WS-PROVIDER-AT:LENGTH OF PROVIDER-RECORD)
               TO PROVIDER-RECORD
           MOVE CLAIM-LINE(WS-WAGE-INDEX-AT:LENGTH OF WAGE-INDEX-RECORD)
               TO WAGE-INDEX-RECORD
      * Fresh output records for every claim, and "00" to ask for a
      * calculation.
           MOVE SPACES TO RESULT-RECORD PAYMENT-RECORD
           MOVE "00" TO RES-RETURN-CODE
           CALL "KVPAY042" USING BY REFERENCE CLAIM-RECORD
                                              RESULT-RECORD
                                              PAYMENT-RECORD
                                              RESERVED-PARAMETER
                                              PROVIDER-RECORD
                                              WAGE-INDEX-RECORD
               RETURNING WS-CALL-RESULT
           END-CALL
           IF WS-CALL-RESULT NOT = 0
               DISPLAY "kvpay-cobol-host: KVPAY042 refused the call"
                   UPON SYSERR
               MOVE 2 TO RETURN-CODE
               STOP RUN
           END-IF
           IF RES-RETURN-CODE = "00" OR RES-RETURN-CODE = "02"
               ADD 1 TO WS-PRICED
           ELSE
               ADD 1 TO WS-REJECTED
           END-IF
           DISPLAY RESULT-RECORD PAYMENT-RECORD.

       REPORT-COUNTS.
           MOVE WS-LINES TO WS-SHOWN
           DISPLAY "kvpay-cobol-host: " FUNCTION TRIM(WS-SHOWN)
               " lines, " WITH NO ADVANCING UPON SYSERR
           MOVE WS-PRICED TO WS-SHOWN
           DISPLAY FUNCTION TRIM(WS-SHOWN) " calculated, "
               WITH NO ADVANCING UPON SYSERR
           MOVE WS-REJECTED TO WS-SHOWN
           DISPLAY FUNCTION TRIM(WS-SHOWN) " rejected, "
               WITH NO ADVANCING UPON SYSERR
           MOVE WS-BAD-LINES TO WS-SHOWN
           DISPLAY FUNCTION TRIM(WS-SHOWN) " not claims" UPON SYSERR.
