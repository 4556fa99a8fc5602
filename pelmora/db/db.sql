-- Pelmora schema. A statement ends at a line whose last character is ";".
-- Texts the user edits are VARCHAR (never CHAR, which comes back blank-padded); templates,
-- banner HTML and scraped texts are text blobs. Booleans are integers 0 and 1.

create table "SYSTEM" (
  "VERSION" integer default 0 not null,
  TIMER_INTERVAL integer default 10 not null,
  PUT_IN_TASKTRAY integer default 0 not null,
  KEYWORD_SEARCH_HOUR integer default 6 not null,
  RAKUTEN_SHOPPLAZA_HOUR integer default 6 not null,
  START_TIMER integer default 0 not null,
  RAKUTEN_SHOPPLAZA_LASTUPLOAD timestamp
);

create table SHOPS (
  ID integer not null,
  NAME varchar(255) default '' not null,
  HOST varchar(255) default '' not null,
  "USER" varchar(255) default '' not null,
  "PASSWORD" varchar(255) default '' not null,
  PORT integer default 21 not null,
  TRANSFER_MODE integer default 1 not null,
  RAKUTEN_URL varchar(255) default '' not null,
  RAKUTEN_NUMBER varchar(255) default '' not null,
  constraint PK_SHOPS primary key (ID)
);

create sequence SEQ_SHOPS;

create table SHOP_PAGES (
  ID integer not null,
  SHOP_ID integer not null,
  NAME varchar(255) default '' not null,
  TEMPLATE blob sub_type text,
  BANNER_COUNT integer default 2 not null,
  ENCODING integer default 0 not null,
  DIR varchar(255) default '' not null,
  FILENAME varchar(255) default '' not null,
  IMAGE_DIR varchar(255) default '' not null,
  constraint PK_SHOP_PAGES primary key (ID),
  constraint FK_SHOP_PAGES_SHOPS foreign key (SHOP_ID) references SHOPS (ID) on delete cascade
);

create sequence SEQ_SHOP_PAGES;

create table BANNERS (
  ID integer not null,
  NAME varchar(255) default '' not null,
  HTML blob sub_type text,
  SCORE integer default 1 not null,
  BEGIN_TIME timestamp not null,
  END_TIME timestamp not null,
  constraint PK_BANNERS primary key (ID)
);

create index IX_BANNERS_END_TIME on BANNERS (END_TIME);

create sequence SEQ_BANNERS;

-- Links go with their banner or page (both are deleted parent first).
create table SHOP_PAGES_BANNERS (
  SHOP_PAGE_ID integer not null,
  BANNER_ID integer not null,
  constraint PK_SHOP_PAGES_BANNERS primary key (SHOP_PAGE_ID, BANNER_ID),
  constraint FK_SHOP_PAGES_BANNERS_PAGES foreign key (SHOP_PAGE_ID) references SHOP_PAGES (ID) on delete cascade,
  constraint FK_SHOP_PAGES_BANNERS_BANNERS foreign key (BANNER_ID) references BANNERS (ID) on delete cascade
);

-- The banner ids a page showed at its last upload, as comma text. It outlives its page.
create table UPLOAD_HISTORY (
  SHOP_PAGE_ID integer not null,
  BANNER_ID varchar(4000) default '' not null,
  constraint PK_UPLOAD_HISTORY primary key (SHOP_PAGE_ID)
);

create table ITEM_TEMPLATES (
  ID integer not null,
  NAME varchar(255) default '' not null,
  TEMPLATE blob sub_type text,
  constraint PK_ITEM_TEMPLATES primary key (ID)
);

create sequence SEQ_ITEM_TEMPLATES;

create table KEYWORD_SEARCH_GENRES (
  ID integer not null,
  NAME varchar(255) default '' not null,
  FORM_VALUE integer default 0 not null,
  constraint PK_KEYWORD_SEARCH_GENRES primary key (ID)
);

-- A condition whose genre row is missing is simply not listed: no foreign key to the genres.
create table KEYWORD_SEARCH_CONDITIONS (
  ID integer not null,
  KEYWORD_SEARCH_GENRE_ID integer default 0 not null,
  KEYWORD varchar(1000) default '' not null,
  PAGE_COUNT integer default 5 not null,
  constraint PK_KEYWORD_SEARCH_CONDITIONS primary key (ID)
);

create sequence GEN_KEYWORD_SEARCH_CONDITIONS;

create table KEYWORD_SEARCH_TIMES (
  ID integer not null,
  KEYWORD_SEARCH_CONDITION_ID integer not null,
  "DATETIME" timestamp not null,
  constraint PK_KEYWORD_SEARCH_TIMES primary key (ID),
  constraint FK_KEYWORD_SEARCH_TIMES_COND foreign key (KEYWORD_SEARCH_CONDITION_ID)
    references KEYWORD_SEARCH_CONDITIONS (ID) on delete cascade
);

create sequence GEN_KEYWORD_SEARCH_DATETIMES;

create table KEYWORD_SEARCH_ITEMS (
  ID integer not null,
  KEYWORD_SEARCH_TIME_ID integer not null,
  ITEM_POSITION integer default -1 not null,
  PAGE_NUMBER integer default -1 not null,
  ITEM_NAME blob sub_type text,
  ITEM_URL blob sub_type text,
  COPY_TEXT blob sub_type text,
  SHOP_NAME blob sub_type text,
  SHOP_URL blob sub_type text,
  REVIEW_NUM integer default 0 not null,
  PRICE integer default -1 not null,
  SHIPPING_COST blob sub_type text,
  constraint PK_KEYWORD_SEARCH_ITEMS primary key (ID),
  constraint FK_KEYWORD_SEARCH_ITEMS_TIMES foreign key (KEYWORD_SEARCH_TIME_ID)
    references KEYWORD_SEARCH_TIMES (ID) on delete cascade
);

create index IX_KEYWORD_SEARCH_ITEMS_POS on KEYWORD_SEARCH_ITEMS (KEYWORD_SEARCH_TIME_ID, ITEM_POSITION);

create sequence GEN_KEYWORD_SEARCH_ITEMS;

-- The newest run of each condition that has runs, as text "yyyy/mm/dd hh:nn:ss".
create view LAST_SEARCH_DATETIMES (KEYWORD_SEARCH_CONDITION_ID, LAST_SEARCH_DATETIME) as
select L.KEYWORD_SEARCH_CONDITION_ID,
  cast(
    cast(extract(year from L.LAST_TIME) as varchar(4)) || '/' ||
    lpad(cast(extract(month from L.LAST_TIME) as varchar(2)), 2, '0') || '/' ||
    lpad(cast(extract(day from L.LAST_TIME) as varchar(2)), 2, '0') || ' ' ||
    lpad(cast(extract(hour from L.LAST_TIME) as varchar(2)), 2, '0') || ':' ||
    lpad(cast(extract(minute from L.LAST_TIME) as varchar(2)), 2, '0') || ':' ||
    lpad(cast(cast(floor(extract(second from L.LAST_TIME)) as integer) as varchar(2)), 2, '0')
  as varchar(19))
from (select KEYWORD_SEARCH_CONDITION_ID, max("DATETIME") as LAST_TIME
      from KEYWORD_SEARCH_TIMES group by KEYWORD_SEARCH_CONDITION_ID) L;

-- Shop-plaza pages stay when their shop is deleted (no foreign key).
create table SHOP_PLAZAS (
  ID integer not null,
  SHOP_ID integer not null,
  TEMPLATE_HEADER blob sub_type text,
  TEMPLATE_BODY blob sub_type text,
  TEMPLATE_FOOTER blob sub_type text,
  ENCODING integer default 0 not null,
  DIR varchar(255) default '' not null,
  FILENAME varchar(255) default '' not null,
  LASTUPLOAD timestamp default '1899-12-30 00:00:00' not null,
  constraint PK_SHOP_PLAZAS primary key (ID)
);

create sequence SEQ_SHOP_PLAZAS;
