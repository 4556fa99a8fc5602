-- Initial rows of a new Pelmora database (UTF-8 with byte-order mark).

-- The one settings row; VERSION is the schema version this script leaves.
insert into "SYSTEM" ("VERSION", TIMER_INTERVAL, PUT_IN_TASKTRAY, KEYWORD_SEARCH_HOUR, RAKUTEN_SHOPPLAZA_HOUR, START_TIMER, RAKUTEN_SHOPPLAZA_LASTUPLOAD)
  values (5, 10, 0, 6, 6, 0, null);

-- Keyword-search genres. ID 0 puts no genre into the search address.
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (0, 'すべてのジャンル', 0);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (100371, 'レディースファッション', 100371);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (551177, 'メンズファッション', 551177);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (558885, '靴', 558885);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (216131, 'バッグ・小物・ブランド雑貨', 216131);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (558929, '腕時計', 558929);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (216129, 'ジュエリー・アクセサリー', 216129);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (100433, 'インナー・下着・ナイトウエア', 100433);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (100533, 'キッズ・ベビー・マタニティ', 100533);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (566382, 'おもちゃ', 566382);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (101070, 'スポーツ・アウトドア', 101070);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (562637, '家電', 562637);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (211742, 'TV・オーディオ・カメラ', 211742);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (100026, 'パソコン・周辺機器', 100026);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (564500, 'スマートフォン・タブレット', 564500);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (565004, '光回線・モバイル通信', 565004);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (100227, '食品', 100227);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (551167, 'スイーツ・お菓子', 551167);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (100316, '水・ソフトドリンク', 100316);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (510915, 'ビール・洋酒', 510915);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (510901, '日本酒・焼酎', 510901);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (100804, 'インテリア・寝具・収納', 100804);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (215783, '日用品雑貨・文房具・手芸', 215783);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (558944, 'キッチン用品・食器・調理器具', 558944);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (200162, '本・雑誌・コミック', 200162);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (101240, 'CD・DVD', 101240);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (101205, 'テレビゲーム', 101205);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (101164, 'ホビー', 101164);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (112493, '楽器・音響機器', 112493);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (101114, '車・バイク', 101114);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (503190, '車用品・バイク用品', 503190);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (100939, '美容・コスメ・香水', 100939);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (100938, 'ダイエット・健康', 100938);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (551169, '医薬品・コンタクト・介護', 551169);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (101213, 'ペット・ペットグッズ', 101213);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (100005, '花・ガーデン・DIY', 100005);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (101438, 'サービス・リフォーム', 101438);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (111427, '住宅・不動産', 111427);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (101381, 'カタログギフト・チケット', 101381);
insert into KEYWORD_SEARCH_GENRES (ID, NAME, FORM_VALUE) values (100000, '百貨店・総合通販・ギフト', 100000);

-- The banner editor needs at least one item template.
insert into ITEM_TEMPLATES (ID, NAME, TEMPLATE)
  values (next value for SEQ_ITEM_TEMPLATES, '設定名', '<a href="<#p name=リンク先URL>" target="<#p name=リンク先TARGET value=_blank EditStyle=PickList PickList="_blank,_top">" title="<#p name=タイトル>"><img src="<#p name=バナー画像URL EditStyle=UploadFile>" alt="<#p name=タイトル>"></a>');
